// Event sounds without a sound card: ALSA's file plugin (set up in the
// test's HOME) records what is played; OSS is tried on its failure path;
// damaged files end each play in bounded time.
#include "services/sound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "harness/process.h"
#include "services/audio.h"

namespace {

// Emits the lowest byte first, as RIFF fields are stored: Le(8000, 4) gives 40 1F 00 00 in hex. Up
// to 4 bytes make sense, since a shift by 32 or more is undefined for a 32-bit value; 0 bytes give
// an empty string.
std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
// The counterpart for AU headers, highest byte first and four bytes long: Be(28) gives 00 00 00
// 1C.
std::string Be(uint32_t v) {
    std::string s;
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Builds a PCM file at 8000 Hz. With the defaults the samples start at byte 44, which the
// truncation case below relies on. fmtSize must be at least 16, as the surplus becomes zero bytes
// at the end of the fmt chunk. extraChunk goes in as it is, so the caller supplies its id, length
// and any padding byte.
std::string Wav(int channels, int bits, const std::string& data, int fmtSize = 16,
                const std::string& extraChunk = "") {
    // The fields depend on each other: 16-bit stereo gives a frame of 2 * 16 / 8 = 4 bytes and a
    // rate of 32000 bytes per second.
    std::string fmt = Le(1, 2) + Le(static_cast<uint32_t>(channels), 2) + Le(8000, 4) +
                      Le(8000u * static_cast<uint32_t>(channels * bits / 8), 4) +
                      Le(static_cast<uint32_t>(channels * bits / 8), 2) +
                      Le(static_cast<uint32_t>(bits), 2) + std::string(fmtSize - 16, '\0');
    std::string body = "WAVEfmt " + Le(static_cast<uint32_t>(fmtSize), 4) + fmt + extraChunk +
                       "data" + Le(static_cast<uint32_t>(data.size()), 4) + data;
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

// The header is the magic plus five 32-bit fields, 24 bytes in all. offset must be at least 24, or
// the resize would cut fields off.
std::string Au(uint32_t encoding, uint32_t channels, const std::string& data, uint32_t offset = 28,
               uint32_t sizeField = 0) {
    std::string h = ".snd" + Be(offset) + Be(sizeField) + Be(encoding) + Be(8000) + Be(channels);
    // Zero bytes fill the gap up to the first sample, 4 of them for the default offset of 28.
    h.resize(offset, '\0');
    return h + data;
}

// Consecutive bytes differ by 7 modulo 256, so all 256 values occur before the sequence repeats,
// and a lost or swapped byte shows up in a comparison. Seed 1 starts 1, 8, 15.
std::string Pattern(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
    return s;
}

// Rounds the length up to a multiple of kSoundBufferSize; data that already fills whole buffers,
// or is empty, stays as it is. The silence byte depends on the format: 0x80 is the midpoint of
// unsigned 8-bit samples, 0 that of signed 16-bit ones.
std::string Padded(const std::string& data, char silence) {
    std::string s = data;
    s.resize((data.size() + kSoundBufferSize - 1) / kSoundBufferSize * kSoundBufferSize, silence);
    return s;
}

// Gives each test a temporary HOME with its own ALSA configuration and known sound switches, and
// puts the process-wide state back afterwards. Tests may therefore change the globals freely, and
// players they build directly see the same switches.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The values follow the member order of the saved struct. For SoundPath only the pointer
        // is kept, not the text behind it.
        saved = {EnableSound, EnableAlsa, EnableOss, gAlsaUsable, SoundPath};
        // getenv returns null for an unset variable, which must not reach a std::string, so unset
        // is stored as empty. TearDown turns an empty XDG_DATA_HOME back into an unset one.
        oldHome = getenv("HOME") ? getenv("HOME") : "";
        oldData = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
        setenv("HOME", dir.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
        out = dir / "out.raw";
        // Replaces ALSA's default device: samples go on to the null device and a copy lands in
        // out. The raw format adds no header, so the file can be compared byte by byte with what
        // was expected.
        harness::WriteFile(
            dir / ".asoundrc",
            "pcm.!default { type file slave.pcm \"null\" file \"" + out + "\" format \"raw\" }\n");
        EnableSound = true;
        EnableAlsa = true;
        EnableOss = false;
        gAlsaUsable = true;
        SoundPath = nullptr;
    }
    void TearDown() override {
        EnableSound = saved.sound;
        EnableAlsa = saved.alsa;
        EnableOss = saved.oss;
        gAlsaUsable = saved.usable;
        // Has to happen even when a test pointed SoundPath into a local string, which is gone by
        // now.
        SoundPath = saved.path;
        setenv("HOME", oldHome.c_str(), 1);
        if (oldData.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", oldData.c_str(), 1);
    }
    // Plays and returns what the log said.
    std::string Play(const std::string& name, int* result = nullptr) {
        // Removes the recording of an earlier play, so that whatever is found in out afterwards
        // belongs to this one.
        unlink(out.c_str());
        testing::internal::CaptureStderr();
        int r = PlaySoundHere(name.c_str());
        if (result) *result = r;
        return testing::internal::GetCapturedStderr();
    }
    // Writes a file into the test's folder and returns its full path. The extension in name
    // matters to plays by name, which refuse one they do not support.
    std::string File(const std::string& name, const std::string& bytes) {
        std::string path = dir / name;
        harness::WriteFile(path, bytes);
        return path;
    }
    struct {
        bool sound, alsa, oss, usable;
        char* path;
    } saved{};
    std::string oldHome, oldData, out;
    harness::TempDir dir;
};

TEST_F(SoundTest, PlayedSamplesArePaddedWithSilenceToWholeWrites) {
    // Neither length is a multiple of 4096. The second is 8204 bytes, which is 2051 whole stereo
    // frames of 4 bytes.
    const std::string mono8 = Pattern(5000, 1), stereo16 = Pattern(4096 * 2 + 12, 2);
    std::string au16 = Pattern(3000, 3), swapped = au16;
    // AU stores 16-bit samples high byte first while the recording is expected low byte first, so
    // each pair is exchanged. The bound i + 1 keeps the loop inside the string for an odd length
    // too.
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    // In the LIST case the chunk states 5 bytes but occupies 6, since RIFF chunks are padded to an
    // even length. A reader that skipped only 5 would look for the data chunk one byte too early.
    // The explicit length 6 keeps the NUL in the string.
    struct Case {
        const char* what;
        std::string file;
        const char* name;
        std::string expected;
    } cases[] = {
        {"8-bit mono wav", Wav(1, 8, mono8), "a.wav", Padded(mono8, '\x80')},
        {"16-bit stereo wav", Wav(2, 16, stereo16), "b.wav", Padded(stereo16, '\0')},
        {"18-byte fmt and a LIST chunk",
         Wav(1, 8, mono8, 18, "LIST" + Le(5, 4) + std::string("abcde\0", 6)), "c.wav",
         Padded(mono8, '\x80')},
        // The data-size field is ignored: the samples run to the end.
        {"16-bit au", Au(3, 1, au16, 32, 10), "d.au", Padded(swapped, '\0')},
    };
    for (const Case& c : cases) {
        const std::string path = File(c.name, c.file);
        int r = -9;
        std::string log = Play(path, &r);
        EXPECT_EQ(r, kSoundOk) << c.what << ": " << log;
        const std::string played = harness::ReadFile(out);
        // The size is compared on its own, so a padding error shows as two numbers; the content
        // check below reports only the case name instead of thousands of raw bytes.
        EXPECT_EQ(played.size(), c.expected.size()) << c.what;
        EXPECT_TRUE(played == c.expected) << c.what;
    }
}

TEST_F(SoundTest, NamesAreFoundInThemeSoundPathAndSystemFolder) {
    ASSERT_EQ(system(("mkdir -p '" + dir.path() + "/share/sounds/freedesktop/stereo' '" +
                      dir.path() + "/snd'")
                         .c_str()),
              0);
    const std::string wav = Wav(1, 8, Pattern(100, 4));
    harness::WriteFile(dir / "share/sounds/freedesktop/stereo/bell.wav", wav);
    harness::WriteFile(dir / "snd/tone.wav", wav);
    std::string path = dir / "snd";
    // SoundPath borrows the buffer of path, so path must stay alive and unchanged while the cases
    // run.
    SoundPath = path.data();
    // The system folder case needs the Front_Center.wav sample installed on the machine; the other
    // files are made above.
    struct Case {
        const char* name;
        bool plays;
        const char* log;  // a line the play must log, or ""
    } cases[] = {
        {"bell", true, ""},                                      // the theme, for a bare name
        {"bell.wav", false, "Sound file 'bell.wav' not found"},  // SoundPath only
        {"tone.wav", true, ""},
        {"tone.mp3", false, "Unsupported sound file extention 'tone.mp3'"},
        {"alsa/Front_Center.wav", true, ""},  // the system folder
        {"nothing.wav", false, "Sound file 'nothing.wav' not found"},
    };
    for (const Case& c : cases) {
        std::string log = Play(c.name);
        EXPECT_EQ(!harness::ReadFile(out).empty(), c.plays) << c.name << ": " << log;
        // An empty expected line is found at position 0 of any log, so those cases put no demand
        // on the log.
        EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": " << log;
        // A name that cannot be played must not switch sounds off, or the cases after it would
        // stay silent.
        EXPECT_TRUE(EnableSound);
    }
}

TEST_F(SoundTest, WithoutOutputSoundsSwitchOff) {
    const std::string path = File("a.wav", Wav(1, 8, "abc"));
    // SetUp left OSS off, so no output remains at all.
    EnableAlsa = false;
    std::string log = Play(path);
    EXPECT_NE(log.find("Sounds disabled or dar-od built without sound support"), std::string::npos);
    EXPECT_FALSE(EnableSound);

    // OSS without its device: the open error on standard output, then the
    // fatal line, and sounds are off.
    EnableSound = true;
    // ALSA is still off here, which leaves OSS as the only choice. The play above cleared
    // EnableSound, so it had to be set again first.
    EnableOss = true;
    // Play captures standard error only; the open error goes to standard output and needs a
    // capture of its own around the call.
    testing::internal::CaptureStdout();
    log = Play(path);
    std::string stdoutText = testing::internal::GetCapturedStdout();
    EXPECT_NE(stdoutText.find("dar-od: OSS open device /dev/audio: "), std::string::npos)
        << stdoutText;
    EXPECT_NE(log.find("All sounds are disabled due to fatal play error for '" + path + "'"),
              std::string::npos)
        << log;
    EXPECT_FALSE(EnableSound);
    // With sounds on again, the empty log comes from the empty name and not from the switch.
    EnableSound = true;
    EXPECT_EQ(Play(""), "");
}

// A device that takes everything, for the damaged-file rounds.
class CountingDevice : public Audiodev {
public:
    int Open() override { return 0; }
    int Close() override { return 0; }
    // Refuses a write larger than one buffer, so a player that trusted a damaged size would end
    // with an error.
    int Write(unsigned char*, size_t length) override {
        return length <= kSoundBufferSize ? 0 : -1;
    }
    // Refusals are logged, as the real devices do.
    int SetFormat(int bits, int) override {
        if (bits == 8 || bits == 16 || bits == 24 || bits == 32) return 0;
        fprintf(stderr, "fake: bits %d\n", bits);
        return -1;
    }
    int SetChannels(int count) override {
        if (count > 0) return 0;
        fprintf(stderr, "fake: channels %d\n", count);
        return -1;
    }
    int SetRate(unsigned) override { return 0; }
};

// Puts a CountingDevice in place of the one the reader's constructor made, so a real player parses
// the file without sound hardware. The this-> is required because device_ belongs to a base class
// that depends on the template parameter.
template <class Reader>
class FakeOutput : public Reader {
public:
    FakeOutput() : Reader("/dev/null") {
        delete this->device_;
        this->device_ = new CountingDevice;
    }
};

TEST_F(SoundTest, DamagedHeadersAreRefused) {
    EnableAlsa = false;
    EnableOss = true;  // only so that the player gets a device to replace
    // The players are called directly, so the result is the reader's own. "data beyond the file"
    // keeps the 44 header bytes, which promise 3 samples, and adds nothing; its empty log text
    // leaves only the result to check. "chunk past the end" claims a LIST chunk of almost 4 GB.
    struct Case {
        const char* what;
        std::string file;
        bool au;
        const char* log;
    } cases[] = {
        {"3 channels", Wav(3, 8, "abc"), false, "wave file channel is illegal: 3"},
        {"not RIFF", "RIFX" + Wav(1, 8, "abc").substr(4), false, "is not 'RIFF'"},
        {"chunk past the end", Wav(1, 8, "abc", 16, "LIST" + Le(0xFFFFFFF0u, 4)), false,
         "wave file seek error"},
        {"data beyond the file", Wav(1, 8, "abc").substr(0, 44) + Le(0, 0), false, ""},
        {"au with 0 channels", Au(3, 0, "abcd"), true, "au file channel count is illegal"},
        {"au frame over 4096 bytes", Au(5, 2000, "abcd"), true, "au file channel count is illegal"},
        {"au offset past the end", Au(3, 1, "ab").substr(0, 24) + "", true, "au file seek error"},
        {"au encoding 9", Au(9, 1, "abcd"), true, "au file encoding is not supported"},
    };
    // The offset field of the truncated case names 28 bytes in a 24-byte file.
    for (const Case& c : cases) {
        std::string path = File(c.au ? "x.au" : "x.wav", c.file);
        testing::internal::CaptureStderr();
        int r;
        if (c.au) {
            FakeOutput<AudioAu> player;
            r = player.Play(path.c_str());
        } else {
            FakeOutput<AudioWav> player;
            r = player.Play(path.c_str());
        }
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, kSoundError) << c.what << ": " << log;
        EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
    }
}

TEST_F(SoundTest, RandomDamageEndsEveryPlayInBoundedTime) {
    EnableAlsa = false;
    EnableOss = true;
    const std::string seeds[] = {Wav(1, 8, Pattern(300, 5)),
                                 Wav(2, 16, Pattern(400, 6), 18, "LIST" + Le(4, 4) + "abcd"),
                                 Au(3, 2, Pattern(300, 7)), Au(1, 1, Pattern(200, 8))};
    // The fixed seed lets the same build repeat its rounds, so the round number printed on failure
    // leads back to the damaged file.
    std::mt19937 rng(135);
    for (int round = 0; round < 1200; ++round) {
        // Must match the order of seeds: the first two are WAV, the last two AU. Each of the four
        // is damaged in 300 rounds.
        const bool au = (round % 4) >= 2;
        std::string b = seeds[round % 4];
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % 40;  // mostly the header
            switch (rng() % 4) {
                case 0:
                    if (at < b.size()) b[at] = static_cast<char>(rng());
                    break;
                case 1:
                    if (at + 4 <= b.size()) {
                        // Half of the values lie just below the 32-bit limit, 0xFFFFFFF8 to
                        // 0xFFFFFFFF, where adding to an offset can wrap round; the others are 0
                        // to 63. They are written in the file's own byte order so that they act as
                        // such numbers in aligned fields.
                        const uint32_t v = rng() % 2 ? 0xFFFFFFFFu - rng() % 8 : rng() % 64;
                        b.replace(at, 4, au ? Be(v) : Le(v, 4));
                    }
                    break;
                case 2:
                    // The + 1 allows the full length as well as 0, and keeps the modulus from
                    // being 0 once b is empty.
                    b.resize(rng() % (b.size() + 1));
                    break;
                default:
                    // Inserts 0 to 8 copies of one byte, which moves all later fields out of
                    // place.
                    b.insert(rng() % (b.size() + 1),
                             std::string(rng() % 9, static_cast<char>(rng())));
            }
        }
        const std::string path = File(au ? "f.au" : "f.wav", b);
        const auto start = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        int r;
        if (au) {
            FakeOutput<AudioAu> player;
            r = player.Play(path.c_str());
        } else {
            FakeOutput<AudioWav> player;
            r = player.Play(path.c_str());
        }
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << round;
        // Damage may leave a file playable, so either result is accepted, but a failure has to say
        // something.
        EXPECT_TRUE(r == kSoundOk || !log.empty()) << round << ": a refusal without a log line";
    }
}

TEST_F(SoundTest, PlayingChildKeepsNoInheritedDescriptor) {
    // The child blocks opening a FIFO as its sound file; meanwhile the pipe
    // must see its end of file, which it only does when the child closed its
    // copy of the write end.
    const std::string fifo = dir / "sound.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int p[2];
    // Made before PlaySound and without close-on-exec, so the child inherits both ends.
    ASSERT_EQ(pipe(p), 0);
    PlaySound(fifo.c_str(), false);
    // From here on only a copy in the child can keep the write end open.
    close(p[1]);
    struct pollfd pfd = {p[0], POLLIN, 0};
    // The end of file wakes poll through POLLHUP, which is reported without being asked for. The
    // wait is limited to 5 seconds.
    const int ready = poll(&pfd, 1, 5000);
    char c = 0;
    // Reads only after poll reported something, since the read would otherwise block as long as
    // the child holds the pipe. 0 means end of file and -1 that the wait ran out.
    const ssize_t got = ready == 1 ? read(p[0], &c, 1) : -1;
    // Let a child still waiting end in any case (a FIFO is refused as a
    // sound file, so there is mostly none: the open then finds no reader).
    int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) {
        EXPECT_EQ(write(w, "junk", 4), 4);
        close(w);
    }
    close(p[0]);
    EXPECT_EQ(ready, 1) << "the child holds the pipe";
    EXPECT_EQ(got, 0);
    // The reaper takes the child and its registration.
    EXPECT_TRUE(harness::WaitUntil([] { return ReapFinishedChildren() > 0; }));
}

TEST_F(SoundTest, OssDeviceThatCannotBeSetUpEndsTheSound) {
    // A plain file opens as the device but answers none of its controls.
    EnableAlsa = false;
    EnableOss = true;
    // An ordinary empty file can be opened and written, but the sound ioctls fail on it, so set-up
    // stops after the open.
    const std::string device = File("dsp", "");
    const std::string path = File("a.wav", Wav(1, 8, "abc"));
    AudioWav player(device.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(player.Play(path.c_str()), kSoundError);
    // This local hides the fixture's out, the path of the ALSA recording, which plays no part
    // here.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("dar-od: OSS device " + device + ": can't get format due to "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("dar-od: OSS: SNDCTL_DSP_SETFMT: "), std::string::npos) << out;
    // No sample may reach a device whose format was never set.
    EXPECT_EQ(harness::ReadFile(device), "");
    EXPECT_TRUE(EnableSound);
}

}  // namespace
