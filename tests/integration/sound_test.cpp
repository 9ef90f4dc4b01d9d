// Event sounds of the running window manager, without a sound card: ALSA's
// file plugin in the test's HOME records what is played.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <chrono>
#include <cstdint>
#include <string>

#include "harness/darod.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"

namespace {

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// An 8-bit mono WAV file at 8000 samples per second.
std::string Wav(const std::string& data) {
    std::string body = "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(8000, 4) + Le(8000, 4) +
                       Le(1, 2) + Le(8, 2) + "data" + Le(static_cast<uint32_t>(data.size()), 4) +
                       data;
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

class SoundTest : public harness::WmTest {
protected:
    void SetSetting(const std::string& key, const std::string& value) {
        ASSERT_TRUE(harness::SetRcVariable(tree->system() + "/en.rar-orud", key, value));
    }
};

TEST_F(SoundTest, WindowsAreManagedDuringASoundAndTheExitSoundIsPlayed) {
    const std::string out = tree->root() + "/out.raw";
    ASSERT_TRUE(harness::WriteFile(
        tree->home() + "/.asoundrc",
        "pcm.!default { type file slave.pcm \"null\" file \"" + out + "\" format \"raw\" }\n"));
    const std::string start = tree->root() + "/start.wav", exit = tree->root() + "/exit.wav";
    ASSERT_TRUE(harness::WriteFile(start, Wav(std::string(80000, '\x90'))));  // 10 s
    std::string exitData(5000, '\0');
    for (size_t i = 0; i < exitData.size(); ++i) exitData[i] = static_cast<char>(i % 251);
    ASSERT_TRUE(harness::WriteFile(exit, Wav(exitData)));
    SetSetting("EnableSound", "true");
    SetSetting("SystemStartSound", "\"" + start + "\"");
    SetSetting("SystemExitSound", "\"" + exit + "\"");
    StartWm();

    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    Window w = c.CreateWindow(10, 10, 200, 100, "during-sound");
    c.Map(w);
    EXPECT_TRUE(harness::WaitManaged(c, w, std::chrono::seconds(5)));
    EXPECT_TRUE(harness::WaitUntil([&] { return harness::ReadFile(out).size() >= 4096; }))
        << "the start sound was not played";

    // The exit plays in dar-od itself, before it ends.
    EXPECT_EQ(wm->Stop(), 0);
    expectRunningAtEnd = false;
    std::string played = harness::ReadFile(out);
    std::string expected = exitData;
    expected.resize(8192, '\x80');
    EXPECT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected);
    EXPECT_EQ(wm->Problems(), "");
}

}  // namespace
