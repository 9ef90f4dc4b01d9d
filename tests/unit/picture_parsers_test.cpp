// The parsers of picture data that run before any X call: XPM text, the
// ANIM reader and the choice of a _NET_WM_ICON, with well-formed, broken
// and hostile input, and the sniffing of picture files before decoding.
// GoogleTest comes before the X headers that Imlib2 brings.
// clang-format off
#include <gtest/gtest.h>
#include <Imlib2.h>
// clang-format on

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "harness/anim_writer.h"
#include "harness/process.h"
#include "widgets/anim_format.h"
#include "widgets/net_wm_icon.h"
#include "widgets/picture_decode.h"
#include "widgets/xpm_text.h"

namespace {

// Passes the length along with the pointer, so a NUL inside the text reaches the parser instead of
// ending the input. Callers that only need the verdict leave out null and the result lands in a
// local array.
bool Xpm(const std::string& text, XpmArray* out = nullptr) {
    XpmArray a;
    return ParseXpmText(text.data(), text.size(), out ? out : &a);
}

TEST(XpmText, WellFormedTextGivesTheHeaderCountsAndFullRows) {
    std::string text =
        "/* XPM */\nstatic char* x[] = {\n\"3 2 2 2 extra\",\n\"aa c red\",\n\"bb c None\",\n"
        "\"aabbaa\",\n\"bbaabb\"\n};\n";
    XpmArray a;
    ASSERT_TRUE(Xpm(text, &a));
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.height, 2);
    ASSERT_EQ(a.strings.size(), 5u);
    // The header is stored cut to its four numbers: the word "extra" after them is dropped. The
    // five strings are the header, two colour lines and two pixel rows.
    EXPECT_EQ(a.strings[0], "3 2 2 2");
    EXPECT_EQ(a.strings[1], "aa c red");
    EXPECT_EQ(a.strings[4], "bbaabb");
}

TEST(XpmText, BrokenAndHostileTextIsRefused) {
    // One colour line with the two-character key "ab" and two rows of one pixel each. This fits
    // the header "1 2 1 2 " exactly, so a case that puts another header before it is refused for
    // that header alone.
    const std::string rows = "\"ab c red\",\n\"ab\",\n\"ab\"\n};";
    struct Case {
        const char* what;
        // Headers that are not meant to fail on their length end in a space, since "1 2 1 2" has
        // just 7 characters and 8 are required. The width of 2147483647 with 2 characters per
        // pixel gives 4294967294, which does not fit an int. The NUL case needs the explicit
        // length of 28, because a string built from the bare literal would stop at the NUL.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no string", "/* XPM */ static char* x[] = { };"},
        {"header shorter than 8", "\"1 1 1 1\",\n\"a c red\",\n\"a\"\n};"},
        {"three header numbers", "\"10 10 1   \",\n\"a c red\",\n\"a\"\n};"},
        {"width 0", "\"0 2 1 2 \",\n" + rows},
        {"negative height", "\"1 -2 1 2\",\n" + rows},
        {"colours 2147483647", "\"1 2 2147483647 2\",\n" + rows},
        {"number past int", "\"1 2 1 99999999999\",\n" + rows},
        {"width x cpp past the text", "\"2147483647 2 1 2\",\n" + rows},
        {"fewer rows than the header", "\"1 3 1 2 \",\n" + rows},
        {"row shorter than width x cpp", "\"2 2 1 2 \",\n" + rows},
        {"row longer than width x cpp", "\"1 2 1 1 \",\n\"a c red\",\n\"aa\",\n\"a\"\n};"},
        {"colour line shorter than cpp", "\"1 2 1 3 \",\n\"a\",\n\"abc\",\n\"abc\"\n};"},
        {"no closing quote", "\"1 2 1 2 \",\n\"ab c red\",\n\"ab\",\n\"ab"},
        {"nothing after the last quote", "\"1 2 1 2 \",\n\"ab c red\",\n\"ab\",\n\"ab\""},
        {"truncated in the colours", "\"1 2 3 2 \",\n\"ab c red\",\n"},
        {"NUL inside a row", std::string("\"1 1 1 2 \",\"ab c red\",\"a\0\",};", 28)},
    };
    for (const auto& c : cases) EXPECT_FALSE(Xpm(c.text)) << c.what;
    // The control for the table: the same rows under a matching header are accepted.
    EXPECT_TRUE(Xpm("\"1 2 1 2 \",\n" + rows));
}

TEST(XpmText, RandomTextNeverBreaksThePromises) {
    // The fixed seed makes each run produce the same 3000 texts, so a failure can be repeated.
    std::mt19937 rng(15);
    const std::string base = harness::SolidXpm(4, 3, "#102030");
    for (int i = 0; i < 3000; ++i) {
        std::string t = base;
        int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // The modulo needs a text that is not empty, which is why every edit ends by refilling
            // an emptied text with one quote.
            size_t pos = rng() % t.size();
            switch (rng() % 3) {
                case 0:
                    t[pos] = static_cast<char>(rng());
                    break;
                case 1:
                    // Removes 1 to 5 characters; near the end erase stops at the end of the
                    // string, so no bound has to be checked here.
                    t.erase(pos, 1 + rng() % 5);
                    break;
                default:
                    // Picks from 13 characters that have a meaning in a header or as a string
                    // border: the quote, the digits, the space and the minus. They damage counts
                    // and row borders more often than random bytes would.
                    t.insert(pos, 1, "\"0123456789 -"[rng() % 13]);
                    break;
            }
            if (t.empty()) t = "\"";
        }
        XpmArray a;
        // Refusing a damaged text is a valid outcome. The checks below are what a caller may rely
        // on once the parser has accepted one.
        if (!ParseXpmText(t.data(), t.size(), &a)) continue;
        // An accepted array holds exactly one header, the colour lines and the pixel rows, so code
        // that indexes by these counts stays inside it.
        ASSERT_EQ(a.strings.size(), static_cast<size_t>(1 + a.colors + a.height));
        // Row r sits behind the header and the colour lines. Its expected length is multiplied as
        // size_t, because width times cpp could overflow an int.
        for (int r = 0; r < a.height; ++r)
            ASSERT_EQ(a.strings[static_cast<size_t>(1 + a.colors + r)].size(),
                      static_cast<size_t>(a.width) * static_cast<size_t>(a.cpp));
    }
}

// Returns what the reader returns: 0 for success and -1 for a refusal with message set. The
// default maxFrames of -1 sets no limit, while 1 stops after the first section.
int Anim(const std::string& file, AnimFile* out, const char** message, int maxFrames = -1) {
    return ReadAnimFile(reinterpret_cast<const unsigned char*>(file.data()), file.size(), maxFrames,
                        out, message);
}

TEST(XpmText, PixelsAsArgbWithNoneHexAndNamedColours) {
    std::string text =
        "/* XPM */\n\"3 1 3 2 \",\n\"aa c red\",\n\"bb s mask c None\",\n"
        "\"cc g4 #111 c #1234abcdef00\",\n\"aabbcc\"\n};\n";
    XpmArray a;
    ASSERT_TRUE(Xpm(text, &a));
    std::vector<uint32_t> px;
    // A lookup that knows one name. It gives the colour as 0xRRGGBB without alpha and reports by
    // its result whether the name is known; the opaque alpha of 0xff is added by XpmToArgb.
    auto red = [](const char* name, uint32_t* rgb) {
        *rgb = std::string(name) == "red" ? 0xff0000 : 0;
        return std::string(name) == "red";
    };
    ASSERT_TRUE(XpmToArgb(a, red, &px));
    // None becomes a fully transparent 0. The colour after "c" wins over the "g4" entry before it,
    // and of its four digits per channel the upper two count: 1234, abcd and ef00 give 12, ab and
    // ef.
    EXPECT_EQ(px, (std::vector<uint32_t>{0xffff0000u, 0u, 0xff12abefu}));
    // Without a lookup names are black; a pixel of no colour line refuses.
    ASSERT_TRUE(XpmToArgb(a, nullptr, &px));
    EXPECT_EQ(px[0], 0xff000000u);
    // Index 4 is the pixel row, after one header and three colour lines. The key "zz" is defined
    // by none of them.
    a.strings[4] = "aabbzz";
    EXPECT_FALSE(XpmToArgb(a, red, &px));
}

// Content decides, not the name: XPM text of any kind never reaches the
// library, other content only with a known signature and a size in range.
TEST(PictureDecode, SniffedFormatAndRefusals) {
    const std::string xpm =
        "/* XPM */\nstatic char *p[] = {\"2 2 1 1\",\". c #ff0000\","
        "\"..\",\"..\"};\n";
    struct Case {
        const char* what;
        // The PNG case needs its explicit length because of the NULs in it: 20 bytes are the
        // 8-byte signature, the chunk length, the chunk type and the width, so the data ends
        // before the height.
        std::string bytes;
        PictureFormat format;
        // Checked apart from the format, since content can be recognised and still be refused: the
        // XPM cut at 60 bytes is sniffed as XPM but gives no picture.
        bool decodes;
    } cases[] = {
        {"XPM", xpm, PICTURE_XPM, true},
        {"XPM cut at 60 bytes", xpm.substr(0, 60), PICTURE_XPM, false},
        {"XPM after other text", "hello\n" + xpm, PICTURE_XPM, true},
        {"XPM2", "! XPM2\n2 2 1 1\n. c #ff0000\n..\n..\n", PICTURE_XPM, false},
        {"PNG cut in its header", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x08", 20),
         PICTURE_PNG, false},
        {"GIF without blocks", "GIF89a\x08\0\x06\0\0\0\0", PICTURE_GIF, false},
        {"JPEG without a frame", "\xff\xd8\xff\xd9", PICTURE_JPEG, false},
        {"PNM of 40000 columns", "P6 40000 1 255\n", PICTURE_PNM, false},
        {"text", "just some words", PICTURE_REFUSED, false},
        {"empty", "", PICTURE_REFUSED, false},
    };
    for (const auto& c : cases) {
        auto* d = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(SniffPicture(d, c.bytes.size()), c.format) << c.what;
        void* picture = DecodePicture(d, c.bytes.size(), nullptr);
        EXPECT_EQ(picture != nullptr, c.decodes) << c.what;
        if (picture) {
            // Imlib2 calls work on the image of the current context, so it has to be set before
            // the width is read and before the free. The caller owns the decoded picture and
            // releases it here.
            imlib_context_set_image(static_cast<Imlib_Image>(picture));
            EXPECT_EQ(imlib_image_get_width(), 2) << c.what;
            imlib_free_image();
        }
    }
}

// After the restriction Imlib2 knows only the loaders of the decoded
// formats: XPM text and a truncated PNG find no other loader to try.
TEST(PictureDecode, ImlibKnowsOnlyTheLoadersOfTheDecodedFormats) {
    harness::TempDir dir;
    ASSERT_TRUE(RestrictImlibLoaders(DAROD_IMLIB2_LOADERS, (dir / "loaders").c_str()));
    // The loader path must not be left in the environment after the call, where child processes
    // would inherit it.
    EXPECT_EQ(getenv("IMLIB2_LOADER_PATH"), nullptr);
    const std::string xpm =
        "/* XPM */\nstatic char *p[] = {\"2 2 1 1\",\". c #ff0000\","
        "\"..\",\"..\"};\n";
    // The text is well formed, so a null result shows that the XPM loader is missing and not that
    // the data is bad.
    EXPECT_EQ(imlib_load_image_mem("p.xpm", xpm.data(), xpm.size()), nullptr);
    // A folder open to others is refused.
    ASSERT_EQ(mkdir((dir / "open").c_str(), 0777), 0);
    // The mode given to mkdir is reduced by the umask; only the chmod makes the folder really
    // writable for others.
    chmod((dir / "open").c_str(), 0777);
    EXPECT_FALSE(RestrictImlibLoaders(DAROD_IMLIB2_LOADERS, (dir / "open").c_str()));
}

// Another dar-od of the user may list the loader folder while this one
// prepares it: a link that is right stays where it is, a stranger goes.
TEST(PictureDecode, TheLoaderFolderKeepsTheLinksThatAreRight) {
    harness::TempDir dir;
    const std::string loaders = dir / "loaders";
    // The first call fills the folder with links. The test then damages some of them, and the
    // second call has to repair the folder in place.
    ASSERT_TRUE(RestrictImlibLoaders(DAROD_IMLIB2_LOADERS, loaders.c_str()));
    // The right link is marked by an old time: made again, it would be new.
    const timespec old[2] = {{946684800, 0}, {946684800, 0}};
    // AT_SYMLINK_NOFOLLOW sets the time of the link itself. Without it the call would try to
    // change the installed loader that the link points to.
    ASSERT_EQ(utimensat(AT_FDCWD, (loaders + "/png.so").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
    ASSERT_TRUE(harness::WriteFile(loaders + "/xpm.so", "not a loader"));
    // The name must be free, since symlink fails on an existing one. The result is ignored because
    // the link may not be there.
    unlink((loaders + "/gif.so").c_str());
    ASSERT_EQ(symlink("/nonexistent/jpeg.so", (loaders + "/gif.so").c_str()), 0);
    ASSERT_TRUE(RestrictImlibLoaders(DAROD_IMLIB2_LOADERS, loaders.c_str()));
    struct stat after {};
    // Uses lstat, as stat would follow the link and report the time of the loader file.
    ASSERT_EQ(lstat((loaders + "/png.so").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, 946684800) << "the right link was made again";
    EXPECT_NE(access((loaders + "/xpm.so").c_str(), F_OK), 0);
    char target[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length. A link
    // that was removed passes as well; one that is still there must point to the real loader.
    const ssize_t n = readlink((loaders + "/gif.so").c_str(), target, sizeof target - 1);
    if (n >= 0)
        EXPECT_EQ(std::string(target, static_cast<size_t>(n)), DAROD_IMLIB2_LOADERS "/gif.so");
}

TEST(AnimFormat, SectionsPaddingAndReferences) {
    harness::AnimSectionSpec five;
    five.name = "abcde";     // a name of 5 takes 8 bytes
    five.data = "/* XPM*/";  // 8 bytes: no padding
    harness::AnimSectionSpec six;
    six.data = "123456";  // 2 bytes of padding
    six.interval = 0;
    harness::AnimSectionSpec ref;
    ref.tag = "REFE";
    // In a reference this field is the index of the section to repeat, here the first, and not a
    // data length.
    ref.lengthOrIndex = 0;
    ref.interval = 250;
    std::string file = harness::MakeAnim({five, ref, six});
    AnimFile a;
    const char* msg = nullptr;
    ASSERT_EQ(Anim(file, &a, &msg), 0) << msg;
    ASSERT_EQ(a.sections.size(), 3u);
    // The file header of magic and count takes 8 bytes, the fixed part of the section 16 and the
    // padded name 8, so the data starts at 32.
    EXPECT_EQ(a.sections[0].dataOffset, 8u + 16 + 8);
    EXPECT_EQ(a.sections[0].lengthOrIndex, 8);
    EXPECT_TRUE(a.sections[1].reference);
    EXPECT_EQ(a.sections[1].interval, 250);
    // Continues from 32: 8 bytes of data, 12 for the whole reference section and 16 for this
    // section's fixed part, which has no name after it, give 68.
    EXPECT_EQ(a.sections[2].dataOffset, 8u + 16 + 8 + 8 + 12 + 16);
    EXPECT_EQ(a.sections[2].interval, 0);
    // Only the first section when asked.
    ASSERT_EQ(Anim(file, &a, &msg, 1), 0);
    // The same AnimFile is used again and holds one section, not four: a new read replaces the
    // result of the last one.
    EXPECT_EQ(a.sections.size(), 1u);
    // No frames at all.
    ASSERT_EQ(Anim(harness::MakeAnim({}), &a, &msg), 0);
    EXPECT_EQ(a.frameCount, 0);
}

TEST(AnimFormat, BrokenFilesAreRefusedWithTheirMessage) {
    harness::AnimSectionSpec ok;
    ok.data = "/* XPM */";
    // Builds a file of one good section with a single change applied to a copy, so each case fails
    // for that field only.
    auto with = [&](auto change) {
        harness::AnimSectionSpec s = ok;
        change(s);
        return harness::MakeAnim({s});
    };
    struct Case {
        const char* what;
        // The two bad counts fail at different points: 0x7fffffff is refused as a count, while 2
        // is plausible and fails when the second section is not found.
        std::string file;
        // The reader hands back the format text with %s still in it; the file name is not filled
        // in at this level.
        const char* message;
    } cases[] = {
        {"short magic", "AN", "cannot read animation file: '%s'"},
        {"bad magic", harness::MakeAnim({ok}, harness::kOwnCount, "MINA"),
         "'%s' is not animation file"},
        {"no count", "ANIM\0\0", "cannot read animation image file: '%s'"},
        {"count -1", harness::MakeAnim({ok}, -1), "animation frame count is invalid: '%s'"},
        {"count 0x7fffffff", harness::MakeAnim({ok}, 0x7fffffff),
         "animation frame count is invalid: '%s'"},
        {"more frames than sections", harness::MakeAnim({ok}, 2),
         "cannot read image section: '%s'"},
        {"unknown tag", with([](auto& s) { s.tag = "JUNK"; }), "'%s' is not animation file"},
        {"negative data length", with([](auto& s) { s.lengthOrIndex = -5; }),
         "contained image length is negative: '%s'"},
        {"data length past the file", with([](auto& s) { s.lengthOrIndex = 0x7fffffff; }),
         "contained image length is too large: '%s'"},
        {"data length 0", with([](auto& s) { s.lengthOrIndex = 0, s.data.clear(); }),
         "cannot read contained image data: '%s'"},
        {"negative interval", with([](auto& s) { s.interval = -1; }), "interval is negative: '%s'"},
        {"negative name length", with([](auto& s) { s.nameLength = -3; }),
         "contained image name length is negative: '%s'"},
        {"name length past the file", with([](auto& s) { s.nameLength = 0x7ffffff0; }),
         "contained image name length is too large: '%s'"},
        {"name field over 256", with([](auto& s) { s.name = std::string(257, 'n'); }),
         "contained image name length is too large: '%s'"},
        {"negative reference", with([](auto& s) { s.tag = "REFE", s.lengthOrIndex = -1; }),
         "contained image length is negative: '%s'"},
    };
    for (const auto& c : cases) {
        AnimFile a;
        const char* msg = nullptr;
        EXPECT_EQ(Anim(c.file, &a, &msg), -1) << c.what;
        EXPECT_STREQ(msg, c.message) << c.what;
        // No partial result is left behind: with a count of 2 the first section was good, yet it
        // is not kept either.
        EXPECT_TRUE(a.sections.empty()) << c.what;
    }
    // A name field of exactly 256 bytes is read.
    AnimFile a;
    const char* msg = nullptr;
    EXPECT_EQ(Anim(with([](auto& s) { s.name = std::string(256, 'n'); }), &a, &msg), 0) << msg;
}

TEST(AnimFormat, RandomFilesOnlyGiveSectionsInsideTheFile) {
    harness::AnimSectionSpec d;
    d.data = harness::SolidXpm(2, 2, "red");
    d.name = "frame";
    harness::AnimSectionSpec r;
    r.tag = "REFE";
    r.lengthOrIndex = 0;
    const std::string base = harness::MakeAnim({d, r, d});
    std::mt19937 rng(103);
    for (int i = 0; i < 5000; ++i) {
        std::string f = base;
        for (int e = 0, n = 1 + static_cast<int>(rng() % 4); e < n; ++e) {
            size_t pos = rng() % f.size();
            // One edit in four cuts the file at pos and the others overwrite a byte. A cut at 0
            // empties the file, and the loop must then stop because the next modulo would divide
            // by zero.
            if (rng() % 4 == 0)
                f.resize(pos);
            else
                f[pos] = static_cast<char>(rng());
            if (f.empty()) break;
        }
        AnimFile a;
        const char* msg = nullptr;
        if (Anim(f, &a, &msg) != 0) continue;
        for (const auto& s : a.sections) {
            ASSERT_GE(s.interval, 0);
            // The length checks apply to sections with their own data, as a reference keeps an
            // index in that field.
            if (s.reference) continue;
            ASSERT_GE(s.lengthOrIndex, 1);
            // The sum is made in 64 bits so that a huge length cannot wrap round and appear to lie
            // inside the file.
            ASSERT_LE(s.dataOffset + static_cast<uint64_t>(s.lengthOrIndex), f.size());
        }
    }
}

// Icons of 16, 48 and 32 pixels, each in its own colour.
std::vector<long> ThreeIcons() {
    std::vector<long> v;
    for (int s : {16, 48, 32}) {
        v.push_back(s);
        v.push_back(s);
        // The low byte of each pixel is the icon's size, so a pixel read at a chosen offset tells
        // which icon it belongs to. Each icon is its width, its height and then its pixels, one
        // long per item.
        v.insert(v.end(), static_cast<size_t>(s * s), 0xff000000L | s);
    }
    return v;
}

TEST(NetWmIcon, ChoiceBySize) {
    std::vector<long> v = ThreeIcons();
    struct {
        // The closest size does not always win: 20 takes 48 although 32 is nearer, and 64, for
        // which no icon is large enough, takes 16.
        int size, width;
    } cases[] = {{32, 32}, {40, 48}, {64, 16}, {16, 16}, {48, 48}, {20, 48}, {12, 16}};
    for (auto c : cases) {
        NetWmIconChoice ch;
        ASSERT_EQ(ChooseNetWmIcon(v.data(), v.size(), c.size, &ch, nullptr, nullptr),
                  NET_WM_ICON_CHOSEN);
        EXPECT_EQ(ch.width, c.width) << "size " << c.size;
        // The offset must point to the first pixel, past the width and height: 2 for the 16-pixel
        // icon and 260 for the 48-pixel one.
        EXPECT_EQ(v[ch.offset], 0xff000000L | c.width);
    }
    // 48 is not below 1.5 x 32, so for 32 without an exact icon the
    // second rule takes it.
    std::vector<long> one = {48, 48};
    one.resize(2 + 48 * 48, 7);
    NetWmIconChoice ch;
    ASSERT_EQ(ChooseNetWmIcon(one.data(), one.size(), 32, &ch, nullptr, nullptr),
              NET_WM_ICON_CHOSEN);
    EXPECT_EQ(ch.width, 48);
}

TEST(NetWmIcon, IllegalListsAreRefused) {
    struct Case {
        const char* what;
        // Items are read as 32-bit numbers, so 0xffffffff is a height of -1. The product 0x10000 x
        // 0x10000 is 2^32, which would wrap to 0 in 32 bits and look small enough. In the last
        // case the second icon needs 4 pixels and 3 are left.
        std::vector<long> items;
        int width, height;
    } cases[] = {
        {"1000x1000 over one pixel", {1000, 1000, 0}, 1000, 1000},
        {"width 0", {0, 4, 1, 2, 3}, 0, 4},
        {"negative height", {2, 0xffffffffL, 1, 2}, 2, -1},
        {"product past 32 bits", {0x10000, 0x10000, 1, 2, 3}, 65536, 65536},
        {"largest sizes", {0x7fffffff, 0x7fffffff, 1}, INT_MAX, INT_MAX},
        {"second icon past the end", {1, 1, 5, 2, 2, 1, 1, 1}, 2, 2},
    };
    for (const auto& c : cases) {
        NetWmIconChoice ch;
        int w = 0, h = 0;
        EXPECT_EQ(ChooseNetWmIcon(c.items.data(), c.items.size(), 32, &ch, &w, &h),
                  NET_WM_ICON_ILLEGAL)
            << c.what;
        // The offending size is reported back to the caller along with the refusal.
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
    }
    std::vector<long> two = {1, 1};
    NetWmIconChoice ch;
    // A size with no pixel item after it counts as no icon at all, not as an illegal one.
    EXPECT_EQ(ChooseNetWmIcon(two.data(), two.size(), 32, &ch, nullptr, nullptr), NET_WM_ICON_NONE);
    // Trailing items too few for another icon end the walk.
    std::vector<long> tail = {1, 1, 5, 9, 9};
    EXPECT_EQ(ChooseNetWmIcon(tail.data(), tail.size(), 32, &ch, nullptr, nullptr),
              NET_WM_ICON_CHOSEN);
}

}  // namespace
