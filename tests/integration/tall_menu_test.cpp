// A start-menu folder of 2000 entries, far taller than the screen: its menu
// is no taller than the screen, keeps every window inside X's 16-bit range,
// and scrolls so that every entry can be reached by the keys, the wheel and
// the scroll areas, and run.
// GoogleTest (through the harness) comes before the X headers.
// clang-format off
#include "integration/taskbar_fixture.h"
// clang-format on

#include "harness/managed.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 2000;
// The scroll areas are 14 pixels high; the arrow of the bottom one turns
// dark grey at the end of the column.
constexpr int kScrollArea = 14;
constexpr unsigned long kDarkGray = 0x606060;

class TallMenuTest : public TaskbarTest {
protected:
    // The start menu holds only the folder "Big" of kEntries entries; each
    // entry leaves a file of its number when it runs. With pictures each
    // names a picture file of its own that is missing (a log line when it
    // is looked for).
    void StartWithBigFolder(bool pictures = false) {
        const std::string menu = tree->system() + "/startmenu";
        harness::Run({"rm", "-rf", menu});
        harness::Run({"mkdir", "-p", menu + "/Big"});
        for (int i = 0; i < kEntries; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%04d", i);
            harness::WriteFile(menu + "/Big/e" + name + ".desktop",
                               std::string("[Desktop Entry]\nType=Application\nName=Entry ") +
                                   name + "\nExec=touch " + Mark(i) + "\n" +
                                   (pictures ? Picture(name) : std::string()));
        }
        Start(0, {"UseStartButton = true", "StartMenuMapSpeed = 0", "GradMenuMapSpeed = 0",
                  "MenuIconSize = 16"});
    }
    std::string Mark(int i) { return tree->root() + "/ran-" + std::to_string(i); }
    static std::string Picture(const char* name) {
        return std::string("Icon=/nonexistent-pictures/e") + name + ".png\n";
    }
    // The pictures looked for so far.
    int PicturesLookedFor() {
        const std::string log = wm->Log();
        int n = 0;
        for (size_t at = 0; (at = log.find("'/nonexistent-pictures/", at)) != std::string::npos;
             ++at)
            ++n;
        return n;
    }
    bool Ran(int i) { return access(Mark(i).c_str(), F_OK) == 0; }
    bool IsRow(Window c, XWindowAttributes* a) {
        return XGetWindowAttributes(x->dpy(), c, a) && a->map_state == IsViewable &&
               a->c_class == InputOutput && a->height >= 15;
    }
    // The viewable item rows of a menu frame, top to bottom (the scroll
    // areas are lower than an item).
    std::vector<Box> Rows(Window menu) {
        std::vector<Box> rows;
        for (Window c : Children(menu)) {
            XWindowAttributes a;
            if (IsRow(c, &a)) rows.push_back(Geometry(c));
        }
        std::sort(rows.begin(), rows.end(), [](const Box& a, const Box& b) { return a.y < b.y; });
        return rows;
    }
    // The window of the highest viewable row.
    Window TopRow(Window menu) {
        Window top = 0;
        int topY = 1 << 30;
        for (Window c : Children(menu)) {
            XWindowAttributes a;
            if (IsRow(c, &a) && a.y < topY) top = c, topY = a.y;
        }
        return top;
    }
    // Every child of the frame lies inside X's 16-bit positions.
    void ExpectInRange(Window menu) {
        for (Window c : Children(menu)) {
            XWindowAttributes a;
            ASSERT_TRUE(XGetWindowAttributes(x->dpy(), c, &a));
            EXPECT_GE(a.y, -32768);
            EXPECT_LE(a.y + a.height, 32767);
        }
    }
    // Opens the start menu and, with the keys, the folder; its menu.
    Window OpenBig() {
        Send("ZORWM_POPUP_START_MENU");
        if (!x->WaitFor([&] { return Menus().size() == 1; })) return 0;
        Xdo({"key", "Down", "Right"});
        Window sub = 0;
        x->WaitFor([&] {
            std::vector<Window> m = Menus();
            return m.size() == 2 && (sub = m[1]) != 0;
        });
        return sub;
    }
};

TEST_F(TallMenuTest, TheLastOf2000EntriesIsReachedByUpAndRunByReturn) {
    StartWithBigFolder();
    Window sub = OpenBig();
    ASSERT_NE(sub, 0u) << Shot("tall-open") << wm->Log();
    const Box frame = Geometry(sub);
    EXPECT_LE(frame.height, 768);
    EXPECT_GE(frame.y, 0);
    ExpectInRange(sub);
    // Only what shows is mapped.
    EXPECT_LT(Rows(sub).size(), 768u / 16);
    // Up from the first entry wraps to the last, which comes into view just
    // over the bottom scroll area.
    Xdo({"key", "Up"});
    ASSERT_TRUE(x->WaitFor([&] {
        std::vector<Box> rows = Rows(sub);
        return !rows.empty() &&
               rows.back().y + rows.back().height == frame.y + frame.height - kScrollArea - 1;
    })) << Shot("tall-up");
    ExpectInRange(sub);
    Xdo({"key", "Return"});
    EXPECT_TRUE(harness::WaitUntil([&] { return Ran(kEntries - 1); }))
        << Shot("tall-run") << wm->Log();
    EXPECT_FALSE(Ran(0));
}

TEST_F(TallMenuTest, ThePointerReachesTheEndByTheWheelAndTheScrollAreas) {
    StartWithBigFolder();
    Window sub = OpenBig();
    ASSERT_NE(sub, 0u) << Shot("tall-open") << wm->Log();
    const Box frame = Geometry(sub);
    const int cx = frame.x + frame.width / 2;
    // A press on the bottom scroll area brings later entries up.
    const Window firstRow = TopRow(sub);
    Xdo({"mousemove", std::to_string(cx), std::to_string(frame.y + frame.height - 6), "click",
         "1"});
    ASSERT_TRUE(x->WaitFor([&] { return TopRow(sub) != firstRow; })) << Shot("tall-area");
    // The wheel goes down to the end of the column, where the bottom arrow
    // turns grey; the lowest row is then the last entry.
    auto atEnd = [&] { return Pixel(cx, frame.y + frame.height - kScrollArea + 4) == kDarkGray; };
    EXPECT_FALSE(atEnd());
    for (int round = 0; round < 40 && !atEnd(); ++round)
        Xdo({"mousemove", std::to_string(cx), std::to_string(frame.y + frame.height / 2), "click",
             "--repeat", "50", "--delay", "2", "5"});
    ASSERT_TRUE(x->WaitFor(atEnd)) << Shot("tall-wheel");
    std::vector<Box> rows = Rows(sub);
    ASSERT_FALSE(rows.empty());
    const Box last = rows.back();
    EXPECT_EQ(last.y + last.height, frame.y + frame.height - kScrollArea - 1);
    ExpectInRange(sub);
    Click(last.x + 30, last.y + last.height / 2);
    EXPECT_TRUE(harness::WaitUntil([&] { return Ran(kEntries - 1); }))
        << Shot("tall-click") << wm->Log();
}

// A folder of 2000 entries, each with a picture of its own: only those that
// show are looked for, and the others when they come into view.
TEST_F(TallMenuTest, OnlyTheEntriesShownLookForTheirPictures) {
    StartWithBigFolder(true);
    Window sub = OpenBig();
    ASSERT_NE(sub, 0u) << Shot("tall-pictures") << wm->Log();
    ASSERT_TRUE(harness::WaitIdle(*x));
    const int shown = PicturesLookedFor();
    EXPECT_GT(shown, 0) << wm->Log();
    EXPECT_LT(shown, 100);
    EXPECT_EQ(wm->Log().find("e1999.png"), std::string::npos);
    // Up wraps to the last entry, which is drawn with its picture looked for.
    Xdo({"key", "Up"});
    EXPECT_TRUE(harness::WaitUntil([&] {
        return wm->Log().find("'/nonexistent-pictures/e1999.png'") != std::string::npos;
    })) << Shot("tall-pictures-end");
    EXPECT_LT(PicturesLookedFor(), 200);
}

}  // namespace
