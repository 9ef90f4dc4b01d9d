// dar-od behind the counting protocol proxy of the benchmarks, with the
// taskbar tests' fixture: what dar-od sends and receives is counted on its
// connection, while the test's own client talks to the server directly.
#pragma once
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "harness/fifo.h"
#include "xproxy.h"

namespace {

class ProxiedTaskbarTest : public TaskbarTest {
protected:
    // Without MIT-SHM, whose segments the proxy does not see.
    std::vector<std::string> XvfbArgs() const override {
        return {"-screen", "0", "1024x768x24", "-extension", "MIT-SHM"};
    }
    void SetUp() override {
        TaskbarTest::SetUp();
        if (HasFatalFailure()) return;
        // The proxy writes to connections that may have closed (a child of
        // dar-od that ended): an error for it, not the end of the test.
        signal(SIGPIPE, SIG_IGN);
        const int target = std::atoi(xvfb->display().c_str() + 1);
        // A display number no server holds, reserved by its lock file.
        for (int n = target + 500; n < target + 600 && lock_.empty(); ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            struct stat st;
            if (stat(socket.c_str(), &st) == 0) continue;
            const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0) continue;
            const std::string pid = std::to_string(getpid());
            const std::string text =
                std::string(10 - std::min<size_t>(10, pid.size()), ' ') + pid + "\n";
            EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            close(fd);
            lock_ = lock;
            proxy_ = std::make_unique<XProxy>(target, n);
        }
        ASSERT_TRUE(proxy_ && proxy_->ok()) << "the proxy did not start";
        // dar-od (its first connection is the one counted) goes through the
        // proxy; the test's own client talks to the server directly.
        wm = std::make_unique<harness::DarOd>(*tree, proxy_->display());
    }
    void TearDown() override {
        TaskbarTest::TearDown();
        proxy_.reset();
        if (!lock_.empty()) unlink(lock_.c_str());
    }
    // Starts dar-od on the proxy with the taskbar's settings and waits for
    // its FIFO (named by the proxy's display).
    void StartOnProxy(const std::vector<std::string>& extra) {
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = harness::ReadFile(rc) + "\n[Variables]\n";
        for (const char* s :
             {"UseTaskbar = true", "UseStartButton = true", "UsePager = true",
              "EmbeddedPager = true", "TaskbarHeight = 51", "TaskbarButtonHeight = 45",
              "GradWindowMapSpeed = 0", "PagerMapSpeed = 0"})
            text += std::string(s) + "\n";
        for (const std::string& s : extra) text += s + "\n";
        ASSERT_TRUE(harness::WriteFile(rc, text));
        // Waited for on the server itself: a probe through the proxy could
        // come first and be the connection counted.
        ASSERT_TRUE(wm->Start());
        ASSERT_TRUE(harness::WaitUntil(
            [&] { return wm->Alive() && harness::RootIsRedirected(xvfb->display()); },
            std::chrono::seconds(20)))
            << wm->Log();
        WaitKeymapApplied();
        fifo = harness::FifoPath(*tree, proxy_->display());
        ASSERT_TRUE(harness::WaitUntil([&] {
            struct stat st;
            return lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        })) << "no FIFO\n"
            << wm->Log();
    }
    // dar-od has received every event the server made for it so far: a
    // property change of the root reaches it after them.
    void WaitEventsCounted() {
        const long before = proxy_->eventsOf(PropertyNotify);
        const Atom probe = x->atom("DAROD_TEST_PROBE");
        const long one = 1;
        XChangeProperty(x->dpy(), x->root(), probe, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&one), 1);
        x->Sync();
        EXPECT_TRUE(harness::WaitUntil([&] { return proxy_->eventsOf(PropertyNotify) > before; }));
    }

    std::unique_ptr<XProxy> proxy_;
    std::string lock_;
};

}  // namespace
