// The atomic file writer: whole text, permission bits kept or derived from
// the umask, and nothing left behind when the write cannot be done.
#include "core/atomic_file.h"

#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "harness/process.h"

namespace {

// The mask 07777 drops the file type bits and keeps the permission, set-id and sticky bits. A path
// that cannot be examined gives 0, which matches none of the modes expected below.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

ino_t InodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Names in the folder other than "." and "..".
int EntryCount(const std::string& folder) {
    // Names with a leading dot are counted too, so a hidden temporary file left behind shows up. A
    // folder that cannot be opened counts as 0.
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
        closedir(d);
    }
    return n;
}

class AtomicFile : public testing::Test {
protected:
    // The umask belongs to the whole process. It is fixed at 022 so the expected modes hold on
    // every machine, and TearDown puts the old one back for the tests that follow.
    void SetUp() override { oldMask_ = umask(022); }
    void TearDown() override { umask(oldMask_); }
    harness::TempDir dir_;

private:
    mode_t oldMask_ = 022;
};

TEST_F(AtomicFile, NewFileGetsTheTextAndItsModeLessTheUmask) {
    const std::string big(1 << 20, 'x');
    // With the umask at 022, 0666 becomes 0644, while 0644 and 0600 have no bits to lose. The
    // texts cover a short one, an empty one and one of 1 MiB.
    const struct {
        mode_t asked, expected;
        std::string text;
    } cases[] = {{0644, 0644, "a\n"}, {0666, 0644, ""}, {0600, 0600, big}};
    int i = 0;
    for (const auto& c : cases) {
        std::string path = dir_ / ("f" + std::to_string(i++));
        ASSERT_TRUE(WriteFileAtomically(path, c.text, c.asked));
        EXPECT_EQ(harness::ReadFile(path), c.text);
        EXPECT_EQ(ModeOf(path), c.expected);
    }
    // One entry for each case; a leftover temporary file would make it more than 3.
    EXPECT_EQ(EntryCount(dir_.path()), 3);
}

TEST_F(AtomicFile, ExistingFileIsReplacedWholeAndKeepsItsMode) {
    std::string path = dir_ / "settings";
    ASSERT_TRUE(harness::WriteFile(path, "old text, longer than the new one\n"));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ino_t before = InodeOf(path);
    ASSERT_TRUE(WriteFileAtomically(path, "new\n"));
    EXPECT_EQ(harness::ReadFile(path), "new\n");
    EXPECT_EQ(ModeOf(path), 0600u);
    // Replaced by a rename, not rewritten in place.
    EXPECT_NE(InodeOf(path), before);
    EXPECT_EQ(EntryCount(dir_.path()), 1);
}

TEST_F(AtomicFile, FailureLeavesTheOldFileAndNoTemporaryFile) {
    EXPECT_FALSE(WriteFileAtomically(dir_ / "missing/file", "x"));
    // The cause must still be in errno when the call returns, whatever cleaning up came before.
    EXPECT_EQ(errno, ENOENT);
    // A folder in the file's place: the rename is refused.
    std::string folder = dir_ / "taken";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(harness::WriteFile(folder + "/inside", "kept"));
    EXPECT_FALSE(WriteFileAtomically(folder, "x"));
    EXPECT_EQ(harness::ReadFile(folder + "/inside"), "kept");
    // Only "taken" remains: neither failed call left a file beside it.
    EXPECT_EQ(EntryCount(dir_.path()), 1);
    EXPECT_FALSE(WriteFileAtomically("", "x"));
}

}  // namespace
