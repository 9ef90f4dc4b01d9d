// Event sounds of the running window manager, without a sound card: ALSA's
// file plugin in the test's HOME records what is played.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>

#include "harness/darod.h"
#include "harness/fifo.h"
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
    // ALSA's file plugin in HOME writes what is played to `out`.
    void RecordInto(const std::string& out) {
        ASSERT_TRUE(harness::WriteFile(
            tree->home() + "/.asoundrc",
            "pcm.!default { type file slave.pcm \"null\" file \"" + out + "\" format \"raw\" }\n"));
    }
};

// The command name in /proc/<pid>/stat, readable also while the process is
// a zombie; "" when gone.
std::string CommandName(pid_t pid) {
    const std::string stat = harness::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    return open == std::string::npos || close == std::string::npos || close < open
               ? ""
               : stat.substr(open + 1, close - open - 1);
}

// A child of the process that runs the same program without exec (the one
// that plays a sound), also one not yet reaped. 0 when none.
pid_t ForkedChildOf(pid_t parent) {
    const std::string own = CommandName(parent);
    if (own.empty()) return 0;
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    pid_t pid = 0;
    while (children >> pid)
        if (CommandName(pid) == own) return pid;
    return 0;
}

// A field of /proc/<pid>/status ("SigCgt", ...); "" when not read.
std::string StatusField(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            const size_t v = line.find_first_not_of(" \t", name.size() + 1);
            return v == std::string::npos ? "" : line.substr(v);
        }
    return "";
}

TEST_F(SoundTest, WindowsAreManagedDuringASoundAndTheExitSoundIsPlayed) {
    const std::string out = tree->root() + "/out.raw";
    RecordInto(out);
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

// The child that plays a sound handles no signal of dar-od's and blocks none.
TEST_F(SoundTest, TheSoundChildHasDefaultSignalHandling) {
    const std::string out = tree->root() + "/out.raw";
    RecordInto(out);
    const std::string start = tree->root() + "/start.wav";
    ASSERT_TRUE(harness::WriteFile(start, Wav(std::string(80000, '\x90'))));  // 10 s
    SetSetting("EnableSound", "true");
    SetSetting("SystemStartSound", "\"" + start + "\"");
    StartWm();
    pid_t child = 0;
    ASSERT_TRUE(harness::WaitUntil([&] {
        return harness::ReadFile(out).size() > 0 && (child = ForkedChildOf(wm->pid())) > 0;
    })) << wm->Log();
    EXPECT_EQ(StatusField(child, "SigCgt"), "0000000000000000");
    EXPECT_EQ(StatusField(child, "SigBlk"), "0000000000000000");
    EXPECT_EQ(harness::MaskWithoutLibcSignals(StatusField(child, "SigIgn")), 0u)
        << StatusField(child, "SigIgn");
    kill(child, SIGTERM);  // with the default handling it ends at once
    EXPECT_TRUE(harness::WaitUntil([&] { return ForkedChildOf(wm->pid()) == 0; }));
}

// Without any sound output the first sound's child says so; no later sound
// (another window's, the exit's) tries again.
TEST_F(SoundTest, ANoSoundOutputIsFoundOnce) {
    const std::string sound = tree->root() + "/s.wav";
    ASSERT_TRUE(harness::WriteFile(sound, Wav(std::string(800, '\x90'))));
    SetSetting("EnableSound", "true");
    SetSetting("EnableAlsa", "false");
    SetSetting("OpenSound", "\"" + sound + "\"");
    SetSetting("SystemExitSound", "\"" + sound + "\"");
    const std::string said = "Sounds disabled or dar-od built without sound support";
    StartWm();
    harness::XClient c(xvfb->display());
    ASSERT_TRUE(c.ok());
    for (const char* name : {"first", "second"}) {
        Window w = c.CreateWindow(10, 10, 200, 100, name);
        c.Map(w);
        EXPECT_TRUE(harness::WaitManaged(c, w, std::chrono::seconds(5)));
        ASSERT_TRUE(wm->WaitForLog(said)) << wm->Log();
        // Gone from the process list once dar-od has reaped it.
        ASSERT_TRUE(harness::WaitUntil([&] { return ForkedChildOf(wm->pid()) == 0; }));
    }
    EXPECT_EQ(wm->Stop(), 0);
    expectRunningAtEnd = false;
    EXPECT_EQ(harness::CountInLog(wm->Log(), said), 1u) << wm->Log();
}

}  // namespace
