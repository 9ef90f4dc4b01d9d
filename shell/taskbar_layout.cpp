// Placing the start, quick-launch and task buttons in the taskbar's inner
// window, and the drop marker between buttons.
#include <X11/Xlib.h>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/folder_reload.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/quick_launch.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "shell/taskbar_sizes.h"
#include "widgets/mz_image.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/lumo_flags.h"

namespace {

// Whether a window has a place on the bar.
bool ShownOnTaskbar(const Lumo* l) {
    // Transient windows are left out only while the setting asks for it. An unmapped window keeps
    // its place only if it is minimized.
    if (TransientNotMinimizable && l->HasFlag(WF_TRANSIENT)) return false;
    if (l->HasFlag(WF_NO_TBUTTON)) return false;
    return l->mapped || (l->state & WS_MINIMIZED);
}

// The visible page as a rectangle of screen size at the paging origin, or at 0,0 without paging.
// Task buttons of windows outside it can be parked.
Rect CurrentPage() {
    Rect page{0, 0, gScreenRect.width, gScreenRect.height};
    if (gPaging) page.x = gPaging->origin.x, page.y = gPaging->origin.y;
    return page;
}

// The button's images: the theme's, else the bar's picture seen at the
// button's place, else none.
void SetButtonImages(Button* b, MzImage* normal, MzImage* pressed, MzImage* background, int x,
                     int y) {
    // The two states fall back separately, so a theme with only one of the images still works. A
    // theme image starts at its own corner, while the bar's picture is offset by the button's
    // place.
    if (normal)
        b->SetImage(normal, 0, 0);
    else
        b->SetImage(TaskbarImage ? background : nullptr, x, y);
    if (pressed)
        b->SetPressedImage(pressed, 0, 0);
    else
        b->SetPressedImage(TaskbarImage ? background : nullptr, x, y - 1);
}

}  // namespace

// Carries out a postponed layout of the task buttons now, and costs nothing when none is pending.
void FlushTaskbarLayout() {
    if (gTaskbar && gTaskbar->layoutPending) gTaskbar->ArrangeButtons(true, false, false);
}

// Each flag selects one group, and the order matters: the start button is placed first because the
// quick-launch buttons are anchored to it, and the task buttons come last, after quickWidth and
// quickHeight are read. During a rebuild it returns before touching layoutPending, so a pending
// request stays pending.
void Taskbar::ArrangeButtons(bool tasks, bool start, bool quickLaunch) {
    if (gTaskbarRebuilding) return;
    if (tasks) layoutPending = false;
    if (!gPaging) AssertFailed("taskbar", 1965);
    const Rect& bar = CurrentRect();
    // On a bar of 16 pixels or less the origin goes far outside the window, which takes the
    // buttons placed from it out of sight.
    if (bar.height <= 16) gTaskButtonRect.y = -10000;
    if (bar.width <= 16) gTaskButtonRect.x = -10000;
    // These shift only the picture offsets and what the quick-launch layout is given; the task
    // buttons' own positions do not include them.
    const int ox = position == 3 ? 4 : 0, oy = position == 0 ? 4 : 0;
    const int h = gTaskButtonHeight;
    TaskbarButton* startButton = gRootLumo ? gRootLumo->taskbarButton : nullptr;
    const int startWidth = startButton ? startButton->preferredWidth : 0;
    Rect anchor{gTaskButtonRect.x, gTaskButtonRect.y, 0, 0};

    if (start && startButton) {
        Rect a = startButton->rect;
        int width = startWidth;
        // Keeps the start button within the bar less 4 pixels: a preferred width of 80 on a bar 60
        // wide becomes 56. The lower limit of 1 matters because X refuses windows of zero width.
        if (static_cast<int>(bar.width) <= width + 4) width = static_cast<int>(bar.width) - 4;
        if (width < 1) width = 1;
        const Rect place{gTaskButtonRect.x, gTaskButtonRect.y, static_cast<uint32_t>(width),
                         a.height};
        const bool moved = place.x != a.x || place.y != a.y || place.width != a.width;
        if (moved) startButton->MoveResize(place);
        // Placed the first time or moved: its images and its drawing.
        if (moved || !startButton->laidOut) {
            MzImage* normal = gDecorTheme ? gDecorTheme->GetImage(DECOR_START_BUTTON, 1) : nullptr;
            MzImage* down = gDecorTheme ? gDecorTheme->GetImage(DECOR_START_BUTTON, 0) : nullptr;
            SetButtonImages(startButton, normal, down, frameBackground, place.x + ox, place.y + oy);
            startButton->laidOut = true;
            startButton->Draw();
        }
    }
    // Read after the move above, so the quick-launch buttons follow the start button's new place.
    // Without a start button the anchor is an empty rectangle at the task area's origin.
    if (startButton) anchor = startButton->rect;
    if (quickLaunch) LayoutToolbarButtons(this, anchor, ox, oy);
    if (!tasks) return;

    const int n = gDesktop.CountWindowsOnPage();
    const bool parkOthers = TaskbarButtonInScr && UsePager && gPager;
    // With no windows on the page the walk is still needed when buttons are parked, as those of
    // the page just left have to go.
    if (n == 0 && !parkOthers) return;
    const bool horizontal = IsHorizontal();
    if (position < 0 || position > 3) AssertFailed("taskbar", 2117);
    const int thickness = static_cast<int>(horizontal ? bar.height : bar.width);
    const TaskGrid g = ComputeTaskGrid(horizontal, thickness, taskAreaLength,
                                       static_cast<int>(gTaskButtonRect.width), h, n);
    MzImage* activeImage = gDecorTheme ? gDecorTheme->GetImage(DECOR_TASK_BUTTON, 0) : nullptr;
    MzImage* normalImage = gDecorTheme ? gDecorTheme->GetImage(DECOR_TASK_BUTTON, 1) : nullptr;
    const bool pagerAtStart = UsePager && gPager && EmbeddedPagerAtLeft && pagerWindow;
    const Rect page = CurrentPage();

    // Counts only windows that take a cell, so hidden and parked ones leave no gap in the grid.
    int i = 0;
    for (ListNode<Lumo>* node = gDesktop.windows.head; node && node->item; node = node->next) {
        Lumo* l = node->item;
        if (!ShownOnTaskbar(l)) continue;
        TaskbarButton* b = l->taskbarButton;
        if (parkOthers && !l->IsInRect(page)) {
            // A button parked before stays where it is: a page switch
            // moves only the buttons of the old page and the new one.
            const Rect parked{-1, -1, 1, 1};
            if (b && b->rect != parked) b->MoveResize(parked);
            continue;
        }
        int x = 0, y = 0, w = g.width;
        if (horizontal) {
            x = gTaskButtonRect.x + startWidth + quickWidth + (i % g.perLine) * (g.width + 3) + 13 +
                (pagerAtStart ? pagerWidth : 0);
            y = gTaskButtonRect.y + (i / g.perLine) * (h + 3);
        } else {
            // A vertical bar fills column by column instead: with 3 rows, button 4 is in column 1,
            // row 1.
            const int c = i / g.rows, r = i % g.rows;
            x = gTaskButtonRect.x + c * (g.width + 3);
            y = (startButton ? h : 0) + gTaskButtonRect.y + quickHeight + r * (h + 3) + 12 +
                (pagerAtStart ? pagerHeight : 0);
            // A button with no neighbour in the next column may take that space too. With 3 rows,
            // 2 columns and 4 windows, button 0 has button 3 beside it and stays single, while
            // buttons 1 and 2 grow from 50 to 103 pixels.
            if (c != g.columns - 1 && i + g.rows >= n) {
                const int doubled = 2 * g.width + 3;
                // A theme image wider than 156 pixels but narrower than the doubled button
                // prevents the doubling. At a single width of 100 the doubled one is 203, so an
                // image of 180 keeps the button at 100.
                const auto between = [&](MzImage* m) {
                    return m && m->width > 156 && m->width < doubled;
                };
                w = between(activeImage) || between(normalImage) ? g.width : doubled;
            }
        }
        // Advanced before the checks below, so a window without a button, or with one too wide to
        // place, still uses up its cell.
        ++i;
        if (!b || w >= taskAreaLength) continue;
        const Rect place{x, y, static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
        const bool resized = place.width != b->rect.width || place.height != b->rect.height;
        const bool moved = resized || place.x != b->rect.x || place.y != b->rect.y;
        if (!moved) continue;  // an unchanged button is neither moved nor redrawn
        b->MoveResize(place);
        // Set after the move and from the new place, since the part of the bar's picture a button
        // shows depends on where it stands.
        SetButtonImages(b, normalImage, activeImage, frameBackground, x + ox, y + oy);
        // A button keeps its contents where it is moved or narrowed (a
        // grown one is exposed and redraws then), unless the bar's picture
        // behind it shifted.
        if (TaskbarImage && !(resized && normalImage)) b->Draw();
    }
}

// Sides 0 to 3 are left, right, above and below. For a button at 100,4 that is 80 wide, the left
// marker goes to 99,3 and the right one to 180,3. At the near edge of the bar the marker goes to
// 0,0 instead of a negative place.
void Taskbar::ShowDropMarker(Button* button, int side, bool show) {
    if (!button || !gDisplay || !dropMarker) return;
    const Rect& r = button->rect;
    int x = r.x - 1, y = r.y - 1;
    switch (side) {
        case 0:
            if (r.x <= 0) x = 0, y = 0;
            break;
        case 1:
            x = r.x + static_cast<int>(r.width);
            break;
        case 2:
            if (r.y <= 2) x = 0, y = 0;
            break;
        case 3:
            y = r.y + static_cast<int>(r.height);
            break;
        default:
            break;
    }
    XErrorTrap trap;
    if (show) {
        XMoveWindow(gDisplay, dropMarker, x, y);
        // Raised as it is mapped, so that sibling windows do not cover it.
        XMapRaised(gDisplay, dropMarker);
    } else {
        XUnmapWindow(gDisplay, dropMarker);
    }
}

void Taskbar::DndMotionOverButtons(Window w, bool show, int rootX, int rootY) {
    if (show && !w) return;
    if (!gDisplay) return;
    int x = 0, y = 0;
    Window child = 0;
    // Yields the child of the inner window under the pointer; w serves only if the translation
    // fails. Between buttons the child is 0, the search is skipped and an old marker is taken away
    // below.
    if (!XTranslateCoordinates(gDisplay, gRoot, inner, rootX, rootY, &x, &y, &child)) child = w;
    Button* target = nullptr;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item && child; n = n->next) {
        TaskbarButton* b = n->item->taskbarButton;
        if (b && b->window == child) {
            target = b;
            break;
        }
    }
    int side = 0;
    if (target) {
        const Rect& r = target->rect;
        // The middle decides the side: for a button at x 100 that is 80 wide, 139 means left and
        // 140 means right. On a vertical bar the upper half gives 2 and the rest 3.
        if (IsHorizontal())
            side = x >= r.x + static_cast<int>(r.width) / 2 ? 1 : 0;
        else
            side = r.y + static_cast<int>(r.height) / 2 > y ? 2 : 3;
    }
    // Motion within the same half leaves the marker alone, so it is not unmapped and mapped again
    // for each event.
    if (show && target && target == dropTarget && side == dropSide) return;
    // One marker window serves all buttons, so the old place is given up before a new one is
    // taken. A call with show false ends here, with no target remembered.
    if (dropTarget) {
        ShowDropMarker(dropTarget, dropSide, false);
        dropTarget = nullptr;
        dropSide = -1;
    }
    if (show && target) {
        ShowDropMarker(target, side, true);
        dropTarget = target;
        dropSide = side;
    }
}
