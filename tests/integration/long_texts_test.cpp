// Texts far longer than anything can show: a start-menu entry whose Name
// is a megabyte, opened again and again, and a client whose titles are a
// megabyte. dar-od cuts them to what is drawn, so that no request passes
// the server's limit, and keeps framing.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include <X11/Xatom.h>

#include <string>
#include <vector>

namespace {

using LongTextsTest = TaskbarTest;

// A megabyte, as a desktop entry of at most 1 MiB can hold it.
constexpr size_t kMegabyte = 1000 * 1000;

// A megabyte of letters with a two-byte character every few.
std::string LongText() {
    std::string s;
    s.reserve(kMegabyte + 8);
    while (s.size() < kMegabyte) s += (s.size() % 7 == 0) ? "\xd0\x96" : "W";
    return s;
}

class LongMenuTextTest : public LongTextsTest, public ::testing::WithParamInterface<const char*> {};

// With Xft and with the core fonts.
TEST_P(LongMenuTextTest, AStartMenuEntryOfAMegabyteNameOpensFourTimes) {
    harness::WriteFile(tree->system() + "/startmenu/long.desktop",
                       "[Desktop Entry]\nType=Application\nName=" + LongText() + "\nExec=true\n");
    harness::WriteFile(tree->system() + "/startmenu/short.desktop",
                       "[Desktop Entry]\nType=Application\nName=Short\nExec=true\n");
    Start(0, {"UseStartButton = true", "StartMenuMapSpeed = 0", GetParam()});
    for (int round = 0; round < 4; ++round) {
        Send("ZORWM_POPUP_START_MENU");
        Window menu = 0;
        ASSERT_TRUE(x->WaitFor([&] { return (menu = OneMenu()) != 0; }))
            << "round " << round << Shot("long-name") << wm->Log();
        // Not wider than the screen.
        EXPECT_LE(Geometry(menu).width, 1024) << round;
        Send("ZORWM_POPDOWN_ALL_MENU");
        ASSERT_TRUE(x->WaitFor([&] { return Menus().empty(); })) << round << wm->Log();
        ASSERT_TRUE(wm->Alive()) << round << wm->Log();
    }
    EXPECT_TRUE(WaitFramed(MapWindow(100, 100, 200, 100, "after-menus"))) << wm->Log();
}

INSTANTIATE_TEST_SUITE_P(Fonts, LongMenuTextTest,
                         ::testing::Values("UseXft = true", "UseXft = false"));

TEST_F(LongTextsTest, AClientTitleOfAMegabyteIsFramedAndShown) {
    Start(0);
    const std::string title = LongText();
    Window w = XCreateSimpleWindow(x->dpy(), x->root(), 50, 50, 300, 150, 0, 0, 0xffffff);
    Atom utf8 = XInternAtom(x->dpy(), "UTF8_STRING", False);
    XChangeProperty(x->dpy(), w, XInternAtom(x->dpy(), "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XChangeProperty(x->dpy(), w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XMapWindow(x->dpy(), w);
    XFlush(x->dpy());
    ASSERT_TRUE(WaitFramed(w)) << wm->Log();
    std::vector<Box> buttons;
    EXPECT_TRUE(WaitButtons(1, &buttons)) << Shot("long-title") << wm->Log();
    // A new title of the same length while it is shown.
    XChangeProperty(x->dpy(), w, XInternAtom(x->dpy(), "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data() + 1),
                    static_cast<int>(title.size() - 1));
    XFlush(x->dpy());
    EXPECT_TRUE(WaitFramed(MapWindow(400, 300, 200, 100, "after-title"))) << wm->Log();
    EXPECT_TRUE(wm->Alive()) << wm->Log();
}

}  // namespace
