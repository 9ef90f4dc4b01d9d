// The command FIFO's path and SendCommandToWM's checks of what it writes to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "harness/process.h"
#include "zorcore.h"

namespace {

// Checks the FIFO name built for a display and what SendCommandToWM does with the object found at
// that name. The folder is the user's real one, outside the temporary tree: dar-od in the user's
// /run/user folder if that is a directory the user owns, otherwise one in /tmp with the user's id.
// SetUp works this out independently and then asks GetZorWMFIFOName for the path, where the tests
// place a FIFO, a regular file, a link or nothing. TearDown removes that path and leaves the
// shared folder alone.
class PlatformFifo : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir((tmp / "run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (tmp / "run").c_str(), 1);
        // A display number of this process alone: the FIFO folder is the
        // user's, shared with every other test.
        number = std::to_string(200000 + getpid());
        // The ".0" is a screen number, which must not show up in the FIFO's name.
        setenv("DISPLAY", (":" + number + ".0").c_str(), 1);
        ResetZorDirs();
        folder = std::string("/tmp/dar-od-") + std::to_string(getuid());
        std::string runtime = "/run/user/" + std::to_string(getuid());
        struct stat st;
        if (lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
            folder = runtime + "/dar-od";
        // This fails without harm if the folder exists already; it only has to be there before a
        // test creates something in it.
        mkdir(folder.c_str(), 0700);
        char buf[4096];
        // If this fails, the test body is skipped but TearDown still runs, with fifo empty; unlink
        // then merely returns an error.
        ASSERT_TRUE(GetZorWMFIFOName(nullptr, buf, sizeof buf));
        fifo = buf;
    }
    void TearDown() override {
        unlink(fifo.c_str());
        ResetZorDirs();
    }
    std::string number;
    std::string folder;
    harness::TempDir tmp;
    std::string fifo;
};

TEST_F(PlatformFifo, NameIsPerDisplayInsideTheUsersFifoFolder) {
    // The folder comes from the user alone, not from XDG_RUNTIME_DIR.
    EXPECT_EQ(fifo, folder + "/zorwm-" + number + ".fifo");
    char buf[4096];
    ASSERT_TRUE(GetZorWMFIFONameFor((":" + number).c_str(), buf, sizeof buf));
    EXPECT_EQ(fifo, buf);  // the screen number does not matter
    // The "unix:" prefix names the same local display, so it has to lead to the same FIFO.
    ASSERT_TRUE(GetZorWMFIFONameFor(("unix:" + number + ".1").c_str(), buf, sizeof buf));
    EXPECT_EQ(fifo, buf);
    // Slashes and the colon become underscores while dots stay: "host/../x:3" turns into
    // "host_.._x_3", a single file name that cannot lead out of the folder.
    ASSERT_TRUE(GetZorWMFIFONameFor("host/../x:3", buf, sizeof buf));
    EXPECT_EQ(std::string(buf), folder + "/zorwm-host_.._x_3.fifo");
    // Ten bytes cannot hold the path; the call reports failure instead of handing back a shortened
    // name.
    EXPECT_FALSE(GetZorWMFIFONameFor(":7", buf, 10));
    unsetenv("XDG_RUNTIME_DIR");
    ResetZorDirs();
    ASSERT_TRUE(GetZorWMFIFOName(nullptr, buf, sizeof buf));
    EXPECT_EQ(fifo, buf);
}

TEST_F(PlatformFifo, DeliversToAReaderOnly) {
    // No FIFO, then a FIFO nobody reads: not reachable.
    EXPECT_FALSE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));

    // Without O_NONBLOCK this open would wait for a writer, and the writer is only called
    // afterwards by this same thread.
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));
    char buf[64] = {};
    // The 11 bytes are the ten characters of ZORWM_LOCK and the newline; the string's closing zero
    // is not sent.
    EXPECT_EQ(read(fd, buf, sizeof buf - 1), 11);
    EXPECT_STREQ(buf, "ZORWM_LOCK\n");
    close(fd);
}

TEST_F(PlatformFifo, RefusesRegularFileAndLink) {
    harness::WriteFile(fifo, "");
    EXPECT_FALSE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));
    EXPECT_EQ(harness::ReadFile(fifo), "");

    unlink(fifo.c_str());
    std::string real = tmp / "real.fifo";
    ASSERT_EQ(mkfifo(real.c_str(), 0600), 0);
    // A reader waits behind the link, so following it would deliver the command. Being a link must
    // be the reason for the refusal.
    int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(symlink(real.c_str(), fifo.c_str()), 0);
    EXPECT_FALSE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));
    char buf[16];
    // The read gives 0 without a writer, or -1 if one is open but has sent nothing. Both mean that
    // no byte arrived.
    EXPECT_LE(read(fd, buf, sizeof buf), 0);
    close(fd);

    if (geteuid() != 0) GTEST_SKIP() << "a foreign owner needs root";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chown(fifo.c_str(), 65534, 65534), 0);
    fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // A reader is present and root may write here, which leaves the foreign owner as the reason to
    // refuse.
    EXPECT_FALSE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));
    EXPECT_LE(read(fd, buf, sizeof buf), 0);
    close(fd);
}

}  // namespace
