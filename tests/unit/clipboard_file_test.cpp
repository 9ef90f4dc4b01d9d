// The clipboard file's records: round trip, damaged files refused whole,
// random damage survived, and the file written at mode 0600.
#include "services/clipboard_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness/process.h"

namespace {

// Carries the four bytes of the value in the machine's own byte order. The explicit count of 4
// matters: Int(3) holds zero bytes, at which a plain C string would end.
std::string Int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Builds a record by hand, so the cases below do not depend on EncodeClipboardRecords. The length
// is passed apart from the data and can therefore disagree with it.
std::string Record(int32_t length, const std::string& target, const std::string& type,
                   int32_t format, const std::string& data) {
    return Int(length) + "\n" + target + "\n" + type + "\n" + Int(format) + "\n" + data + "\n\n";
}

TEST(ClipboardFile, RecordsRoundTrip) {
    // The first data holds the "\n\n" that also ends a record, so only the stored length can tell
    // where it stops; the second holds zero bytes. Xlib keeps format 32 items in longs, hence
    // sizeof(long).
    std::vector<ClipboardRecord> in = {
        {"UTF8_STRING", "UTF8_STRING", 8, "line\n\nwith feeds"},
        {"text/html", "text/html", 16, std::string("\x01\x00\x02\x00", 4)},
        {"TIMESTAMP", "INTEGER", 32, std::string(sizeof(long), '\x07')},
    };
    const std::string bytes = EncodeClipboardRecords(in);
    // "line" is 4 bytes, the feeds 2 and "with feeds" 10, which makes 16; four length bytes and
    // the newline fill the first five.
    EXPECT_EQ(bytes.substr(0, 5), Int(16) + "\n");
    std::vector<ClipboardRecord> out;
    ASSERT_TRUE(ParseClipboardRecords(bytes, &out));
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(out[i].target, in[i].target);
        EXPECT_EQ(out[i].type, in[i].type);
        EXPECT_EQ(out[i].format, in[i].format);
        EXPECT_EQ(out[i].data, in[i].data);
    }
    // A length below 1 ends the records.
    ASSERT_TRUE(ParseClipboardRecords(bytes + Int(0) + "junk", &out));
    // Still 3 and not 6: a successful parse replaces what the vector held.
    EXPECT_EQ(out.size(), 3u);
}

TEST(ClipboardFile, DamagedFilesAreRefusedWhole) {
    // Most cases put this whole record before the damage, so a parser that hands out records as it
    // goes would be caught. 0x7FFFFFF0 lies 15 below the largest int32_t, so adding an offset of
    // 16 in 32 bits would overflow. The last case stops after 20 bytes: 4 + 1 + 11 + 1 and three
    // letters of the type.
    const std::string good = Record(3, "UTF8_STRING", "UTF8_STRING", 8, "abc");
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"length beyond the file", good + Record(1000, "STRING", "STRING", 8, "short")},
        {"huge length", good + Int(0x7FFFFFF0) + "\nSTRING\nSTRING\n" + Int(8) + "\n"},
        {"format 7", good + Record(3, "STRING", "STRING", 7, "abc")},
        {"16-bit data of odd length", Record(3, "STRING", "STRING", 16, "abc")},
        {"name line over 254 bytes", Record(3, std::string(300, 'n'), "STRING", 8, "abc")},
        {"empty name", Record(3, "", "STRING", 8, "abc")},
        {"missing separators", good.substr(0, good.size() - 2) + "xx"},
        {"truncated record", good + good.substr(0, 20)},
    };
    for (const Case& c : cases) {
        // The entry stands for the caller's earlier contents, which a refused file must leave as
        // they were.
        std::vector<ClipboardRecord> out = {{"KEPT", "KEPT", 8, "x"}};
        EXPECT_FALSE(ParseClipboardRecords(c.bytes, &out)) << c.what;
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].target, "KEPT") << c.what;
    }
}

TEST(ClipboardFile, RandomDamageEndsCleanly) {
    std::vector<ClipboardRecord> in = {{"UTF8_STRING", "UTF8_STRING", 8, "some text"},
                                       {"TIMESTAMP", "INTEGER", 32, std::string(8, 'a')}};
    const std::string base = EncodeClipboardRecords(in);
    // A fixed seed gives each run of the same build the same damage, so a failing round can be
    // repeated.
    std::mt19937 rng(29);
    for (int round = 0; round < 3000; ++round) {
        std::string b = base;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 3) {
                case 0:
                    b[rng() % b.size()] = static_cast<char>(rng());
                    break;
                case 1:
                    b.resize(rng() % (b.size() + 1));
                    break;
                default:
                    b.insert(rng() % (b.size() + 1), 1, static_cast<char>(rng()));
            }
            // A resize to 0 is possible, and the next edit may take a remainder by b.size(), which
            // must not be zero.
            if (b.empty()) b = "x";
        }
        std::vector<ClipboardRecord> out;
        // Damage may still leave valid records, so both answers are fine; only what is accepted
        // has to keep the rules.
        if (ParseClipboardRecords(b, &out)) {
            for (const ClipboardRecord& r : out) {
                EXPECT_FALSE(r.data.empty());
                EXPECT_TRUE(r.format == 8 || r.format == 16 || r.format == 32);
            }
        }
    }
}

TEST(ClipboardFile, WrittenPrivatelyThroughRename) {
    harness::TempDir dir;
    const std::string path = dir / "clipboard";
    ASSERT_TRUE(harness::WriteFile(path, "old"));
    // The old file is made readable by others, so that 0600 afterwards cannot be inherited from
    // it.
    chmod(path.c_str(), 0644);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(WriteClipboardFile(path, "secret"));
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    // Writing in place would keep the inode; a new one shows that another file took over the name.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(harness::ReadFile(path), "secret");
    EXPECT_FALSE(WriteClipboardFile(dir / "missing/clipboard", "x"));
}

}  // namespace
