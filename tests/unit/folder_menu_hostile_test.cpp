// Broken and hostile folders: special files named *.desktop, huge and
// binary entries, bad names, link loops, thousands of entries and random
// bytes. Reading must end quickly, log each skipped file, run nothing and
// give valid UTF-8 labels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>

#include "config/folder_menu_items.h"
#include "harness/folder_fixture.h"
#include "zorcore/strings.h"

namespace {

// Each test fills the folder named by dir(), loads it through LoadMenuFromFolder and hands the
// result to PruneMenuItems, so the lists belong to the test and not to the fixture.
class HostileFolder : public harness::FolderFixture {
protected:
    std::string dir() const { return home + "/Desktop"; }
    // The search resumes one byte after each hit, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // Walks the siblings by next and goes down through children, so labels in sub-folders are
    // checked as well. A null list has nothing to check and passes.
    static void CheckLabels(const MenuItem* list) {
        for (const MenuItem* m = list; m; m = m->next) {
            EXPECT_TRUE(isValidUtf8(m->name)) << m->name;
            CheckLabels(m->children);
        }
    }
};

TEST_F(HostileFolder, SpecialFilesBadNamesAndLoops) {
    ZorMakeDirs(dir(), 0700);
    // The names and commands below hold relative touch commands. With the working directory in
    // tmp, a shell that ran one would leave x, y or z there, which the end of the test looks for.
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    // Opening a FIFO for reading blocks until a writer comes, and /dev/zero never reports an end
    // of file. A reader that treats either as an ordinary file would hang here.
    ASSERT_EQ(mkfifo((dir() + "/fifo.desktop").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir() + "/zero.desktop").c_str()), 0);
    // The comma operator writes the entry first and then yields its path, so truncate stretches an
    // existing file to 50 << 20 = 52428800 bytes. The valid entry stays at its start, so only the
    // size can be the ground for refusing it.
    ASSERT_EQ(
        truncate(
            (Put(dir() + "/huge.desktop", App("Huge", "huge")), dir() + "/huge.desktop").c_str(),
            50 << 20),
        0);
    // The explicit length carries the bytes after the NUL into the file. Built from a plain C
    // string, the text would end at "Name=N".
    Put(dir() + "/nul.desktop",
        std::string("[Desktop Entry]\nType=Application\nName=N\0ul\nExec=nul\n", 50));
    Put(dir() + "/noeq.desktop", "[Desktop Entry]\nType Application\nName\nExec=noeq\n");
    // A lone \xe9 is no valid UTF-8. Here it stands in the Name key, in the next file in the file
    // name itself, so both sources of a label are covered.
    Put(dir() + "/latin1.desktop", App("Caf\xe9", "cafe"));
    Put(dir() + "/caf\xe9.txt", "x");
    Put(dir() + "/quote'.desktop", App("Q'uote", "q"));
    Put(dir() + "/dq\".txt", "x");
    Put(dir() + "/$(touch x).txt", "x");
    Put(dir() + "/new\nline.txt", "x");
    Put(dir() + "/codes.desktop", App("Codes", "prog %U --x=\"$(touch y)\" `touch z` ; rm -rf ~"));
    ZorMakeDirs(dir() + "/a/b", 0700);
    // The links resolve from a/b: self is a/b again, and grand is the Desktop folder, two levels
    // up. Following them without a check would not end.
    ASSERT_EQ(symlink(".", (dir() + "/a/b/self").c_str()), 0);
    ASSERT_EQ(symlink("../..", (dir() + "/a/b/grand").c_str()), 0);

    // Both loads run inside one capture, which is why each refused file is expected twice in the
    // log.
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    MenuItem* flat = LoadMenuFromFolder(dir().c_str(), false, 48, nullptr, nullptr);
    MenuItem* deep = LoadMenuFromFolder(dir().c_str(), true, 48, nullptr, nullptr);
    auto took = std::chrono::steady_clock::now() - start;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(took, std::chrono::seconds(5));
    // One line per refused entry and reading.
    for (const char* f : {"fifo.desktop", "zero.desktop", "huge.desktop"})
        EXPECT_EQ(Count(err, dir() + "/" + f + " skipped"), 2u) << f << "\n" << err;
    EXPECT_EQ(Find(flat, "Huge"), nullptr);
    EXPECT_NE(Find(flat, "N"), nullptr);  // the text up to the NUL byte
    CheckLabels(flat);
    CheckLabels(deep);
    EXPECT_NE(Find(flat, "Caf\xEF\xBF\xBD"), nullptr);
    // A path keeps its bytes; the label is made valid.
    const MenuItem* latin = Find(flat, "caf\xEF\xBF\xBD.txt");
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(std::string(latin->desktopFile), dir() + "/caf\xe9.txt");
    // Loading keeps Exec byte for byte: neither the field code nor the shell characters are
    // expanded at this stage.
    EXPECT_STREQ(Find(flat, "Codes")->exec, "prog %U --x=\"$(touch y)\" `touch z` ; rm -rf ~");
    // Names reach commands as single quoted words.
    EXPECT_EQ(std::string(Find(flat, "$(touch x).txt")->exec),
              "xdg-open '" + dir() + "/$(touch x).txt'");
    EXPECT_EQ(std::string(Find(flat, "Q'uote")->desktopFile), dir() + "/quote'.desktop");
    PruneMenuItems(flat, MI_STATIC);
    PruneMenuItems(deep, MI_STATIC);
    for (const char* f : {"x", "y", "z"}) EXPECT_NE(access((tmp / f).c_str(), F_OK), 0) << f;
    // Leaves tmp, so that the process no longer stands in the temporary tree.
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(HostileFolder, ThousandsOfEntries) {
    for (int i = 0; i < 5000; ++i)
        Put(dir() + "/e" + std::to_string(i) + ".desktop", App("E" + std::to_string(i), "e"));
    auto start = std::chrono::steady_clock::now();
    MenuItem* list = LoadMenuFromFolder(dir().c_str(), false, 48, nullptr, nullptr);
    auto took = std::chrono::steady_clock::now() - start;
    // The exact count shows that no entry is dropped, however large the folder.
    EXPECT_EQ(CountMenuItems(list), 5000);
    EXPECT_LT(took, std::chrono::seconds(20));
    PruneMenuItems(list, MI_STATIC);
}

TEST_F(HostileFolder, RandomBytes) {
    // The fixed seed gives the same files on each run, so a failure can be repeated. An extra
    // rng() call anywhere shifts all the input after it.
    std::mt19937 rng(20);
    const char* keys[] = {"[Desktop Entry]\n",
                          "Type=",
                          "Application",
                          "Directory",
                          "Link",
                          "Name=",
                          "Exec=",
                          "Icon=",
                          "SortOrder=",
                          "Categories=",
                          "Terminal=true\n",
                          "Path=",
                          "URL=",
                          "Hidden=",
                          "OnlyShowIn=",
                          "\n",
                          ";",
                          "*",
                          "\\",
                          "=",
                          "[",
                          "]",
                          "$",
                          "~",
                          "%f",
                          "\xff",
                          "\xc3"};
    for (int round = 0; round < 40; ++round) {
        std::string sub = dir() + "/r" + std::to_string(round);
        // File 0 is .directory, files 1, 3 and 5 end in .desktop, and 2 and 4 have no suffix. File
        // 5 is also executable, so the different ways of reading an entry all get random text.
        for (int f = 0; f < 6; ++f) {
            std::string text;
            int parts = static_cast<int>(rng() % 40);
            for (int p = 0; p < parts; ++p) {
                // About one piece in three is a random byte, the rest are fragments of real
                // syntax, which get the text past the first checks of a parser. With parts at 0
                // the file is empty.
                if (rng() % 3 == 0)
                    text += static_cast<char>(rng() % 256);
                else
                    text += keys[rng() % (sizeof keys / sizeof *keys)];
            }
            std::string name =
                f == 0 ? ".directory" : "f" + std::to_string(f) + (f % 2 ? ".desktop" : "");
            Put(sub + "/" + name, text, f == 5 ? 0755 : 0644);
        }
        // The third argument is -1, 0 or 1 here, so values at and below zero must be survived too.
        MenuItem* list = LoadMenuFromFolder(sub.c_str(), true, static_cast<int>(rng() % 3) - 1,
                                            nullptr, nullptr);
        CheckLabels(list);
        PruneMenuItems(list, MI_STATIC);
    }
}

TEST(FolderLabels, BadBytesBecomeReplacementCharacters) {
    // Each byte that belongs to no valid sequence gets its own replacement character: the two
    // bytes E2 82 give two, not one. The literals with \xff are split because b would otherwise be
    // read as a further hex digit.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"\xD0\xAF", "\xD0\xAF"},
        {"a\xff"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // cut short
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(ValidUtf8Label(c.in), c.out) << c.in;
}

}  // namespace
