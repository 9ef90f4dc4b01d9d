// A screen-size change through RandR: the window manager takes the new
// size (the desktop geometry on the root window and its log lines).
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <memory>
#include <optional>
#include <vector>

#include "harness/darod.h"
#include "harness/managed.h"
#include "harness/process.h"
#include "harness/xclient.h"
#include "harness/xephyr.h"
#include "harness/xvfb.h"

namespace {

// Xvfb cannot change its screen size, so dar-od runs on a Xephyr (which
// can) inside a private Xvfb.
class RandrTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<harness::Xvfb>(
            std::vector<std::string>{"-screen", "0", "1600x1200x24"});
        ASSERT_TRUE(host->ok());
        nested = std::make_unique<harness::Xephyr>(host->display(), "1280x1024");
        ASSERT_TRUE(nested->ok()) << "Xephyr did not start";
        tree = std::make_unique<harness::TestTree>();
        wm = std::make_unique<harness::DarOd>(*tree, nested->display());
        ASSERT_TRUE(wm->Start());
        ASSERT_TRUE(wm->WaitForRedirect()) << wm->Log();
    }
    void TearDown() override {
        if (wm) {
            EXPECT_TRUE(wm->Alive()) << "dar-od died during the test\n" << wm->Log();
            EXPECT_EQ(wm->Stop(), 0) << wm->Log();
            EXPECT_EQ(wm->Problems(), "") << wm->Log();
        }
        wm.reset();
        tree.reset();
        nested.reset();
        host.reset();
    }

    bool Resize(const char* size) {
        return harness::Run({"xrandr", "-s", size}, {{"DISPLAY", nested->display()}}).code == 0;
    }

    std::unique_ptr<harness::Xvfb> host;
    std::unique_ptr<harness::Xephyr> nested;
    std::unique_ptr<harness::TestTree> tree;
    std::unique_ptr<harness::DarOd> wm;
};

TEST_F(RandrTest, ShrinkAndGrowTakeTheNewScreenSize) {
    harness::XClient c(nested->display());
    ASSERT_TRUE(c.ok());
    // dar-od asks for screen-change events after it claims the root: a
    // change before that would go unseen. Its main loop answering means it
    // is listening.
    ASSERT_TRUE(harness::WaitForWmCheck(c)) << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(c)) << wm->Log();
    auto geometryIs = [&](long w, long h) {
        std::optional<std::vector<long>> g = c.GetCardinals(c.root(), "_NET_DESKTOP_GEOMETRY");
        return g && g->size() == 2 && (*g)[0] == w && (*g)[1] == h;
    };

    ASSERT_TRUE(Resize("1024x768"));
    EXPECT_TRUE(wm->WaitForLog("dar-od: randr: new size 1024 768")) << wm->Log();
    EXPECT_TRUE(c.WaitFor([&] { return geometryIs(1024, 768); })) << wm->Log();

    ASSERT_TRUE(Resize("1280x1024"));
    EXPECT_TRUE(wm->WaitForLog("dar-od: randr: new size 1280 1024")) << wm->Log();
    EXPECT_TRUE(c.WaitFor([&] { return geometryIs(1280, 1024); })) << wm->Log();
}

}  // namespace
