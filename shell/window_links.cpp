/*
 * Carries the window code's notifications to the taskbar, the pager and the desktop. Three
 * observers without state of their own are registered by SubscribeShellToWindows and turn window
 * and desktop changes into calls on the shell's objects. What belongs to one window hangs on its
 * Lumo: the first observer creates and deletes taskbarButton, the second miniature, and either
 * pointer can be null. A button lives from WindowAdded to WindowRemoved, while a miniature is made
 * later, at Framed, and can already go at Releasing. Changes without a case in an observer's
 * switch are ignored.
 */
#include "shell/window_links.h"

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "shell/icon.h"
#include "shell/miniature.h"
#include "shell/pager.h"
#include "shell/rubber_band.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "shell/tray_messages.h"
#include "shell/wallpaper.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"
#include "wm/window_observer.h"
#include "wm/window_query.h"

namespace {

// The task button that shows the window's focus: its own, or for windows
// without one that of its topmost transient owner.
TaskbarButton* FocusTaskButton(Lumo* l) {
    // A transient window is denied its own button just while TransientNotMinimizable is on. Flags
    // have to be tested besides the pointer, because WindowAdded makes a button object whatever
    // the flags say.
    bool own = !l->HasFlag(WF_NO_TBUTTON) &&
               !(l->HasFlag(WF_TRANSIENT) && TransientNotMinimizable) && l->taskbarButton;
    if (own) return l->taskbarButton;
    // Without an owner the result is null, and the callers then leave the taskbar as it is.
    Lumo* owner = l->GetTopTransientOwner();
    return owner ? owner->taskbarButton : nullptr;
}

// The window's own task button where it shows on the taskbar.
TaskbarButton* ShownTaskButton(Lumo* l) {
    // Same test as in FocusTaskButton but with no fallback to the owner, so a dialog that asks for
    // attention does not make its owner's button blink.
    if (!l->HasFlag(WF_NO_TBUTTON) && !(l->HasFlag(WF_TRANSIENT) && TransientNotMinimizable))
        return l->taskbarButton;
    return nullptr;
}

class TaskbarLink : public WindowObserver {
public:
    void WindowAdded(Lumo* l) override {
        // The button starts outside the screen, 50 by 50 at -50,-50, and stays there until the
        // taskbar arranges it. The object is made even for windows that skip the taskbar, so a
        // later TaskbarSkipOff has something to map.
        l->taskbarButton = new TaskbarButton(l, Rect{-50, -50, 50, 50}, nullptr, true);
        l->taskbarButton->UpdateIcon();
    }

    void WindowRemoved(Lumo* l) override {
        delete l->taskbarButton;
        // The Lumo outlives this call, so the pointer is cleared for the null tests in the other
        // handlers.
        l->taskbarButton = nullptr;
    }

    void WindowChanged(Lumo* l, WindowChange change) override {
        switch (change) {
            case WindowChange::Listed:
            case WindowChange::TaskbarSkipOff:
                if (l->taskbarButton) l->taskbarButton->Map();
                break;
            case WindowChange::Dropped:
            case WindowChange::TaskbarSkipOn:
                if (l->taskbarButton) l->taskbarButton->Unmap();
                break;
            case WindowChange::Focused:
            case WindowChange::Unfocused:
                // Two windows can share one button: when focus moves from a dialog without a
                // button to its owner, both changes write the same active and pressed fields, and
                // the one that arrives last decides the look.
                if (TaskbarButton* button = FocusTaskButton(l)) {
                    button->active = change == WindowChange::Focused;
                    button->pressed = change == WindowChange::Focused;
                    button->Draw();
                }
                break;
            case WindowChange::FocusSettled:
                // Found through FocusTaskButton, so settling on a dialog without a button also
                // ends the blinking of its owner's button.
                if (TaskbarButton* button = FocusTaskButton(l))
                    if (button->blinking) button->SetBlinking(false);
                break;
            case WindowChange::AttentionOn:
                // The test of blinking makes a repeated request do nothing while the button
                // already blinks.
                if (TaskbarButton* button = ShownTaskButton(l))
                    if (!button->blinking) button->SetBlinking(true);
                break;
            case WindowChange::AttentionOff:
                if (TaskbarButton* button = ShownTaskButton(l))
                    if (button->blinking) button->SetBlinking(false);
                break;
            case WindowChange::Title:
                // A title the button shows from the icon name stays.
                if (l->taskbarButton && !(l->taskbarButton->text && *l->taskbarButton->text &&
                                          l->taskbarButton->textFromIconName)) {
                    // Reached when the button has no text yet or its text came from the title. A
                    // button reading "Mail" from the icon name is thus not touched when the title
                    // changes.
                    l->taskbarButton->UpdateTitle();
                    l->taskbarButton->Draw();
                }
                break;
            case WindowChange::IconName:
            case WindowChange::Icon:
                if (l->taskbarButton) {
                    if (change == WindowChange::Icon)
                        l->taskbarButton->UpdateIcon();
                    else
                        l->taskbarButton->UpdateTitle();
                    l->taskbarButton->Draw();
                }
                break;
            case WindowChange::Page:
                if (UseTaskbar && gTaskbar) gTaskbar->ArrangeButtonsSoon();
                break;
            default:
                break;
        }
    }

    void DesktopChanged(DesktopChange change) override {
        switch (change) {
            case DesktopChange::Raised:
            case DesktopChange::GroupRestored:
                // Windows that were just raised may cover a taskbar meant to stay on top, so it is
                // raised again after them.
                if (UseTaskbar && OnTopTaskbar && gTaskbar) gTaskbar->Raise();
                break;
            case DesktopChange::TaskList:
                if (UseTaskbar && gTaskbar) gTaskbar->ArrangeButtons(true, false, false);
                break;
            case DesktopChange::Looks:
                if (gTaskbar) gTaskbar->ArrangeButtons(true, true, true);
                break;
            case DesktopChange::KeyboardLayout:
                if (gTaskbar) {
                    // The flag images are loaded before the tray is laid out, and the buttons are
                    // arranged last, so each step works on the result of the one before.
                    gTaskbar->LoadFlagImages();
                    // The layout indicator shows only while there is a choice.
                    gTaskbar->LayoutTray(false);
                    gTaskbar->ArrangeButtons(true, true, true);
                }
                break;
            default:
                break;
        }
    }

    bool FindTaskButton(const Lumo* l, Window* window, Rect* rect) override {
        // Just the existence of the button is tested, not whether it is mapped, so true does not
        // mean that the button can be seen. Either output pointer may be null when the caller does
        // not need it.
        if (!l || !l->taskbarButton) return false;
        if (window) *window = l->taskbarButton->window;
        if (rect) *rect = l->taskbarButton->rect;
        return true;
    }
};

class PagerLink : public WindowObserver {
public:
    void WindowRemoved(Lumo* l) override {
        // Runs for Releasing too, so a window can pass here twice. Clearing the pointer makes the
        // second delete a harmless delete of null.
        delete l->miniature;
        l->miniature = nullptr;
    }

    void WindowMoved(Lumo* l, const Rect& r, bool resized) override {
        if (!UsePager || !gPager || !l->miniature) return;
        // The rectangle arrives in real coordinates and is scaled to the pager's. A plain move
        // converts just the corner and leaves the miniature's size alone.
        if (resized) {
            Rect pr;
            gPager->RealToPagerRect(&pr, r);
            l->miniature->MoveResize(pr);
        } else {
            Point p;
            gPager->RealToPagerPoint(&p, Point{r.x, r.y});
            l->miniature->Move(p);
        }
    }

    void WindowChanged(Lumo* l, WindowChange change) override {
        switch (change) {
            case WindowChange::Framed:
                // A window framed while the pager is off, or with WF_NO_PAGER, gets no miniature,
                // which is why the cases below test the pointer.
                if (UsePager && gPager && !l->HasFlag(WF_NO_PAGER))
                    l->miniature = new Miniature(l, l->frameRect);
                break;
            case WindowChange::Releasing:
                WindowRemoved(l);
                break;
            case WindowChange::Mapped:
                if (UsePager && l->miniature) l->miniature->Map();
                break;
            case WindowChange::Unmapped:
                if (UsePager && l->miniature) l->miniature->Unmap();
                break;
            case WindowChange::PagerSkipOn:
                if (l->miniature) l->miniature->Unmap();
                break;
            case WindowChange::PagerSkipOff:
                if (l->miniature) l->miniature->Map();
                break;
            case WindowChange::Focused:
            case WindowChange::Unfocused:
                if (UsePager && l->miniature) {
                    // Set before UpdateThumbnail so that the update already finds the new focus
                    // state.
                    l->miniature->active = change == WindowChange::Focused;
                    l->miniature->UpdateThumbnail();
                }
                break;
            case WindowChange::Thumbnail:
                if (l->miniature) l->miniature->UpdateThumbnail();
                break;
            case WindowChange::Lowered:
                LowerMiniature(l);
                break;
            default:
                break;
        }
    }

    void WindowsRestacked(Miniature** order, int count) override {
        if (!UsePager || !order || !order[0]) return;
        // The first miniature goes to the top before RestackMiniatures takes the same list. A list
        // whose first entry is null is ignored as a whole.
        order[0]->Raise();
        RestackMiniatures(order, count);
    }

    void DesktopChanged(DesktopChange change) override {
        switch (change) {
            case DesktopChange::Raised:
                if (UsePager && OnTopPager && gPager) gPager->Raise();
                break;
            case DesktopChange::GroupRestored:
                if (UsePager && OnTopPager && gPager) gPager->Raise();
                if (gPager) gPager->HideCloseButton();
                break;
            case DesktopChange::WorkArea:
                if (UsePager && gPager) gPager->Move();
                break;
            default:
                break;
        }
    }

private:
    // Sinks the window's miniature to just above the pager's background.
    static void LowerMiniature(Lumo* l) {
        if (!UsePager || !l->miniature || !gPager || !gPager->pageAreaWindow) return;
        Window rootRet = 0, parentRet = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // The server lists the children from the bottom up, so index 0 is the lowest window. The
        // array belongs to the caller and is freed below.
        if (!XQueryTree(gDisplay, gPager->pageAreaWindow, &rootRet, &parentRet, &children, &count))
            return;
        // Index 1 is read below, so at least two children are needed: the background and one
        // miniature.
        if (count < 2) {
            AssertFailed("window", 534);
        } else {
            if (children[0] != gPager->visibleAreaWindow) AssertFailed("window", 537);
            // The list runs from top to bottom, so the miniature lands right under the lowest one.
            // With children background, A, B, C from the bottom up, lowering C passes A, C and
            // gives background, C, A, B. Passing the background as the sibling would put C beneath
            // it.
            Window order[2] = {children[1], l->miniature->window};
            if (order[1]) RestackWindows(gDisplay, order, 2);
        }
        if (children) XFree(children);
    }
};

// The desktop's icons and its picture.
class DesktopLink : public WindowObserver {
public:
    void DesktopChanged(DesktopChange change) override {
        if (change == DesktopChange::SelectionEnds && gSelectedIcons.count > 0)
            Icon::UnselectAll();
        else if (change == DesktopChange::RootPixmap)
            OnRootPixmapChanged();
    }

    void DesktopPressed(const Point& p) override { SelectIconsByRubberBand(p); }
};

// The subscriptions are given the addresses of these objects, so they must live as long as the
// window code can notify them.
TaskbarLink gTaskbarLink;
PagerLink gPagerLink;
DesktopLink gDesktopLink;

}  // namespace

void SubscribeShellToWindows() {
    gTrayMessageHook = HandleTrayClientMessage;
    SubscribeWindowObserver(&gTaskbarLink);
    SubscribeWindowObserver(&gPagerLink);
    SubscribeWindowObserver(&gDesktopLink);
}
