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

class PlatformFifo : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir((tmp / "run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (tmp / "run").c_str(), 1);
        setenv("DISPLAY", ":7.0", 1);
        ResetZorDirs();
        char buf[4096];
        ASSERT_TRUE(GetZorWMFIFOName(nullptr, buf, sizeof buf));
        fifo = buf;
    }
    void TearDown() override { ResetZorDirs(); }
    harness::TempDir tmp;
    std::string fifo;
};

TEST_F(PlatformFifo, NameIsPerDisplayInsideTheRunFolder) {
    EXPECT_EQ(fifo, tmp / "run/dar-od/zorwm-7.fifo");
    char buf[4096];
    ASSERT_TRUE(GetZorWMFIFONameFor(":7", buf, sizeof buf));
    EXPECT_EQ(fifo, buf);  // the screen number does not matter
    ASSERT_TRUE(GetZorWMFIFONameFor("unix:7.1", buf, sizeof buf));
    EXPECT_EQ(fifo, buf);
    ASSERT_TRUE(GetZorWMFIFONameFor("host/../x:3", buf, sizeof buf));
    EXPECT_EQ(std::string(buf), tmp / "run/dar-od/zorwm-host_.._x_3.fifo");
    EXPECT_FALSE(GetZorWMFIFONameFor(":7", buf, 10));
}

TEST_F(PlatformFifo, DeliversToAReaderOnly) {
    // No FIFO, then a FIFO nobody reads: not reachable.
    EXPECT_FALSE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));

    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));
    char buf[64] = {};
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
    int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(symlink(real.c_str(), fifo.c_str()), 0);
    EXPECT_FALSE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));
    char buf[16];
    EXPECT_LE(read(fd, buf, sizeof buf), 0);
    close(fd);

    if (geteuid() != 0) GTEST_SKIP() << "a foreign owner needs root";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chown(fifo.c_str(), 65534, 65534), 0);
    fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(SendCommandToWM(nullptr, "ZORWM_LOCK\n"));
    EXPECT_LE(read(fd, buf, sizeof buf), 0);
    close(fd);
}

}  // namespace
