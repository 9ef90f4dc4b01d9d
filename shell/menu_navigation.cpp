// The interactive side of a menu: the highlight following the pointer,
// sub-menus opening and closing with their delays, the keyboard moves, and
// running an item (its function or its command line).
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "build_config.h"
#include "config/folder_loaders.h"
#include "config/menu_item.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/timer.h"
#include "functions/menu_function.h"
#include "functions/remote_command.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "wm/lumo.h"
#include "zorcore/files.h"

namespace {

// A queued EnterNotify of the window, left on the queue.
bool EnterQueuedFor(Window w) {
    // The check removes the event it finds, so it is pushed back to the head of the queue for
    // QuickMoveInto to collect.
    XEvent ev;
    if (!XCheckTypedWindowEvent(gDisplay, w, EnterNotify, &ev)) return false;
    XPutBackEvent(gDisplay, &ev);
    return true;
}

// The pointer crossed fast into the open child: the queued crossings
// collapse into one enter of the child's item under the pointer.
bool QuickMoveInto(Menu* child) {
    // False tells the caller to handle its own crossing; true means the queued crossings were used
    // up, even if none of them was on an item of the child.
    if (!EnterQueuedFor(child->frame)) return false;
    XEvent ev, last{};
    bool found = false;
    while (XCheckTypedEvent(gDisplay, EnterNotify, &ev))
        if (child->FindItem(ev.xcrossing.window) >= 0) {
            last = ev;
            found = true;
        }
    if (!found) return true;
    // Throws away the crossings and motions still queued, as these older positions would pull the
    // highlight away from the item chosen here.
    while (XCheckMaskEvent(gDisplay, EnterWindowMask | LeaveWindowMask | PointerMotionMask, &ev)) {
    }
    const XCrossingEvent& c = last.xcrossing;
    child->OnEnter(c.window, c.x, c.y, c.x_root, c.y_root);
    return true;
}

// Restarts the delay: the pending timeout is dropped before the new one is set, so moving along
// several items does not open a sub-menu for each. A negative delay is raised to 0, because the
// cast to an unsigned type would turn it into an enormous wait.
void SetSubmenuTimer(Menu* m, int delay) {
    if (!gTimer) return;
    gTimer->ResetTimeout(new Callback<Menu>(m, &Menu::OnSubmenuTimer));
    gTimer->SetTimeout(static_cast<uint64_t>(std::max(0, delay)),
                       new Callback<Menu>(m, &Menu::OnSubmenuTimer));
}

void CancelSubmenuTimer(Menu* m) {
    if (!gTimer) return;
    gTimer->ResetTimeout(new Callback<Menu>(m, &Menu::OnSubmenuTimer));
}

// The timeout is tied to the child and calls its Hide, so CancelCloseTimer has to be given that
// same child.
void SetCloseTimer(Menu* child, int delay) {
    if (!gTimer) return;
    gTimer->ResetTimeout(new Callback<Menu>(child, &Menu::Hide));
    gTimer->SetTimeout(static_cast<uint64_t>(std::max(0, delay)),
                       new Callback<Menu>(child, &Menu::Hide));
}

void CancelCloseTimer(Menu* child) {
    if (!gTimer || !child) return;
    gTimer->ResetTimeout(new Callback<Menu>(child, &Menu::Hide));
}

// A quick move of the kind (1 an enter, 2 a leave of the frame) waits
// QuickMoveMenuTime for the pointer to reach the open sub-menu; an enter
// meanwhile only changes the item it stays on.
void StartQuickMove(Menu* m, int kind) {
    const bool waiting = m->quickMove != 0;
    // The kind changes even while a wait is running, but the deadline does not: an enter that
    // follows a leave of the frame turns the pending close into a highlight change.
    m->quickMove = kind;
    if (waiting || !gTimer) return;
    gTimer->SetTimeout(static_cast<uint64_t>(std::max(0, QuickMoveMenuTime)),
                       new Callback<Menu>(m, &Menu::OnQuickMoveTimer));
}

// Takes a null menu, since OnEnter passes its parent and a top menu has none.
void CancelQuickMove(Menu* m) {
    if (!m || !m->quickMove) return;
    m->quickMove = 0;
    if (gTimer) gTimer->ResetTimeout(new Callback<Menu>(m, &Menu::OnQuickMoveTimer));
}

// Only a command whose first word is the command-line client goes to the
// FIFO interpreter: any other program is started as it stands.
bool IsClientCommand(const char* cmd) {
    while (*cmd == ' ' || *cmd == '\t') ++cmd;
    // Only the first word counts and it must match one of three spellings in full, so a program
    // that merely has the client's name among its arguments is not taken for it.
    size_t n = std::strcspn(cmd, " \t");
    std::string word(cmd, n);
    return word == "duz-ezavez" || word == "/usr/bin/duz-ezavez" ||
           word == std::string(DAROD_BINDIR) + "/duz-ezavez";
}

}  // namespace

void Menu::ClearSelection() {
    int old = selected;
    // selected is reset before the redraw because DrawItem compares the index with it to choose
    // the colours; the other way round the item would stay highlighted.
    selected = -1;
    if (old >= 0 && old < itemCount)
        DrawItem(old, false, kNoPosition, kNoPosition, kNoPosition, kNoPosition);
}

int Menu::ExecFunction(int function, int index) {
    return ExecMenuItemFunction(static_cast<uint32_t>(function), this, index);
}

// Runs an item's function while keeping this menu alive. running is raised meanwhile, and a menu
// that has to go is only marked doomed. After the run the top menu is deleted here, unless a menu
// in the chain is still inside an outer run, which then does it. On false the caller must not
// touch this menu again.
bool Menu::RunGuarded(int function, int index, bool direct) {
    // Fetched before the run, so that the deletion below has the top menu at hand.
    Menu* top = GetTopMenu();
    ++running;
    if (direct)
        ExecMenuItemFunction(static_cast<uint32_t>(function), this, index);
    else
        ExecFunction(function, index);
    --running;
    bool doomedChain = false;
    for (Menu* m = this; m; m = m->parent)
        if (m->doomed) doomedChain = true;
    if (!doomedChain) return true;
    for (Menu* m = this; m; m = m->parent)
        if (m->running > 0) return false;  // an outer run deletes it
    if (top->doomed) delete top;
    return false;
}

// Decides whether a crossing acts now or waits. With a sub-menu open, the pointer on its way there
// may brush other items, and switching at once would close the sub-menu before it is reached.
void Menu::OnEnter(Window w, int x, int y, int rootX, int rootY) {
    // The pointer reached this sub-menu: the parent's quick move is over.
    if (shown) CancelQuickMove(parent);
    if (!shown || w == frame) return;
    if (openChild && openChild->shown && w != openChild->frame) {
        // With events queued they decide at once; otherwise the pointer has
        // QuickMoveMenuTime to reach the sub-menu.
        if (XPending(gDisplay) <= 1 && QuickMoveMenuTime > 0 && gTimer) {
            // Kept for OnQuickMoveTimer to replay. Later enters overwrite these values, so when
            // the wait ends the last item entered wins.
            quickWindow = w;
            quickAt = Point{x, y};
            quickRoot = Point{rootX, rootY};
            StartQuickMove(this, 1);
            return;
        }
        // Crossings are already queued or no wait is configured: if they lead into the sub-menu,
        // this item was only passed over and is not highlighted.
        if (QuickMoveInto(openChild)) {
            CancelQuickMove(this);
            return;
        }
    }
    CancelQuickMove(this);
    EnterItem(w, x, y, rootX, rootY);
}

void Menu::OnQuickMoveTimer() {
    const int kind = quickMove;
    // Cleared first, so that the next crossing starts a new wait with its own timeout. If the menu
    // was hidden meanwhile, the stored crossing is dropped.
    quickMove = 0;
    if (!shown) return;
    if (kind == 1) {
        EnterItem(quickWindow, quickAt.x, quickAt.y, quickRoot.x, quickRoot.y);
    } else if (kind == 2 && openChild) {
        openChild->Hide();
        ClearSelection();
    }
}

// Moves the highlight to the item and sets the sub-menu timers. A separator clears the old
// highlight and takes none itself. Entering the selected item again does nothing, so its running
// delay is not restarted.
void Menu::EnterItem(Window w, int x, int y, int rootX, int rootY) {
    const int candidate = FindItem(w);
    if (candidate < 0 || candidate == selected) return;
    // The pointer on an item wants the whole menu.
    FinishSlide();
    ClearSelection();
    if (items[candidate].function != ZORWM_SEPARATOR) {
        selected = candidate;
        DrawItem(candidate, true, x, y, rootX, rootY);
    }
    CancelSubmenuTimer(this);
    if (items[candidate].function == kMenuItemSubmenu) {
        pendingSubmenu = candidate;
        // The open sub-menu needs no close timeout of its own here, because OnSubmenuTimer hides
        // it just before it opens the next one.
        if (openChild) CancelCloseTimer(openChild);
        SetSubmenuTimer(this, openChild ? MenuDelayTime2 : MenuDelayTime);
    } else if (openChild) {
        // The sub-menu stays up for MenuDelayTime, and entering a sub-menu item before then
        // cancels the closing.
        SetCloseTimer(openChild, MenuDelayTime);
    }
}

// While a sub-menu is open only a leave of the frame counts, and the highlight stays if the
// pointer went into the sub-menu. With none open, a leave also cancels a sub-menu about to open,
// but the highlight goes only with the frame.
void Menu::OnLeave(Window w, int, int, int, int) {
    if (openChild) {
        if (openChild->shown && w == frame && w != openChild->frame) {
            if (EnterQueuedFor(openChild->frame)) {
                QuickMoveInto(openChild);
            } else if (QuickMoveMenuTime > 0 && gTimer) {
                StartQuickMove(this, 2);
            } else {
                openChild->Hide();
                ClearSelection();
            }
        }
        return;
    }
    CancelSubmenuTimer(this);
    if (w == frame) ClearSelection();
}

// Catches up when the pointer is over another item than the highlighted one, going through OnEnter
// so that the same waits apply.
void Menu::OnMotion(Window w, int x, int y, int rootX, int rootY) {
    if (selected < 0) return;
    const int i = FindItem(w);
    if (i < 0) return;
    if (i != selected && items[i].function != ZORWM_SEPARATOR) OnEnter(w, x, y, rootX, rootY);
}

void Menu::OnButtonPress(Window w, int x, int y, int rootX, int rootY) {
    FinishSlide();
    if (w == frame) return;
    // A press on a scroll area moves the column by most of what shows.
    for (int k = 0; k < 2; ++k)
        if (w && w == scrollAreas[k]) {
            // One item's height is held back so that a row stays in view as a landmark: a height
            // of 600 with bands of 10 and items of 24 moves by 556. In a very low menu the step is
            // still one whole item.
            const int page =
                std::max(itemHeight, static_cast<int>(rect.height) - 2 * ScrollBand() - itemHeight);
            ScrollTo(scroll + (k == 0 ? -page : page));
            return;
        }
    const int i = FindItem(w);
    if (i < 0 || items[i].function != kMenuItemSubmenu || !gTimer) return;
    Callback<Menu> pattern(this, &Menu::OnSubmenuTimer);
    // A click should not wait for the delay, so a pending sub-menu timeout is made to run now. If
    // that did not open this item's sub-menu, the item is entered first and the timeout it starts
    // is forced as well.
    gTimer->ForceTimeout(&pattern);
    if (!openChild || openChild != items[i].submenu) {
        OnEnter(w, x, y, rootX, rootY);
        gTimer->ForceTimeout(&pattern);
    }
}

void Menu::OnButtonRelease(XButtonEvent* ev) {
    const int i = FindItem(ev->window);
    if (i < 0) return;
    const int f = static_cast<int>(items[i].function);
    if (f == 92 || !IsFunctionEnabled(f, i)) return;
    // The menus go away before the function runs, and the flush sends the requests out, so they do
    // not linger on screen while it works.
    HideAllMenus(true, false);
    HideAllTooltips();
    if (gDisplay) XFlush(gDisplay);
    // Holds the button event's modifier state while the function runs. It is reset only when
    // RunGuarded returns true, as otherwise this menu may have been deleted.
    releaseModifiers = ev->state;
    if (RunGuarded(f, i, false)) releaseModifiers = 0;
}

void Menu::OnSubmenuTimer() {
    if (openChild) openChild->Hide();
    if (pendingSubmenu >= 0) ExecFunction(kMenuItemSubmenu, pendingSubmenu);
}

// Builds the sub-menu on first use, keeps it in the slot for later openings, and places it beside
// this menu.
void Menu::OpenSubmenu(int index) {
    if (index < 0 || index >= itemCount) return;
    // The sub-menu opens beside the whole parent.
    FinishSlide();
    MenuItemSlot& s = items[index];
    if (!s.submenu) {
        const bool startMenu = this == gStartMenu;
        int left = startMenu ? 5 : leftMargin, right = startMenu ? 2 : rightMargin;
        int vertical = startMenu ? 2 : verticalMargin + (parent && parent == gStartMenu ? 1 : 0);
        s.submenu = new Menu(MenuIconSize, s.children, fontSlot, this, owner, left, right, vertical,
                             defaultFolderImage, defaultItemImage);
    }
    Menu* sub = s.submenu;
    const int sw = static_cast<int>(sub->rect.width);
    int x = 0, gravity = 4;
    const int workRight = gWorkArea.x + static_cast<int>(gWorkArea.width);
    // The side is shared by all menus, so deeper levels go on in the same direction until one no
    // longer fits. With the menu at x 1700 and 200 wide, a sub-menu of 150 would end at 2050; if
    // the work area ends at 1920 it flips to the left, at 1700 - 150 + 3 = 1553, overlapping by 3
    // pixels.
    if (gSubmenuToLeft == 0) {
        x = rect.x + static_cast<int>(rect.width);
        gravity = 5;
        if (workRight > x + sw) {
            // This setting puts only the present sub-menu on the left; gSubmenuToLeft stays 0.
            if (PopupMenuToLeft && !InStartMenuTree() && rect.x - sw + 3 >= 0) {
                x = rect.x - sw + 3;
                gravity = 6;
            }
        } else {
            gSubmenuToLeft = 1;
            x = rect.x - sw + 3;
            gravity = 6;
        }
    } else if (gSubmenuToLeft == 1) {
        x = rect.x - sw + 3;
        gravity = 6;
        if (x < 0) {
            gSubmenuToLeft = 0;
            x = rect.x + static_cast<int>(rect.width);
            gravity = 5;
        }
    } else {
        AssertFailed("menu", __LINE__);
    }
    int y = rect.y + ItemTop(index) - 3;
    const int rootH = gRootLumo ? static_cast<int>(gRootLumo->frameRect.height)
                                : static_cast<int>(gScreenRect.height);
    // A sub-menu taller than the screen shows from the top, scrolled.
    const int subH = std::min(static_cast<int>(sub->height), rootH);
    // Moves a sub-menu that would run off the bottom up: with a height of 1080, y 900 and a
    // sub-menu of 300 it goes to 774.
    if (y + subH >= rootH) y = rootH - subH - 6;
    openChild = sub;
    sub->SetOwner(owner);
    sub->Show(x, y, gravity);
    // If Show did not bring the sub-menu up, it must not count as open, or crossings would be held
    // back for it.
    if (!sub->shown) openChild = nullptr;
}

// Steps down past separators and hidden items and wraps at the end. With nothing selected the -1
// leads to item 0. If no item qualifies, the selection stays as it was.
void Menu::SelectNextItem() {
    if (itemCount == 0) return;
    FinishSlide();
    int start = selected;
    int i = selected;
    for (int n = 0; n < itemCount; ++n) {
        i = (i + 1) % itemCount;
        if (items[i].function != ZORWM_SEPARATOR && !items[i].hidden) break;
        if (n == itemCount - 1) return;  // separators only
    }
    // Set before both redraws, so that DrawItem paints the old item plain and the new one
    // highlighted.
    selected = i;
    if (start >= 0 && start != i) DrawItem(start, true, 0, 0, 0, 0);
    DrawItem(i, true, 0, 0, 0, 0);
}

void Menu::SelectPrevItem() {
    if (itemCount == 0) return;
    FinishSlide();
    int start = selected;
    // With nothing selected the walk starts one past the end, so the first step lands on the last
    // item. Adding itemCount keeps the remainder from going negative: from item 0 of 5 it gives 4.
    int i = selected < 0 ? itemCount : selected;
    for (int n = 0; n < itemCount; ++n) {
        i = (i - 1 + itemCount) % itemCount;
        if (items[i].function != ZORWM_SEPARATOR && !items[i].hidden) break;
        if (n == itemCount - 1) return;
    }
    selected = i;
    if (start >= 0 && start != i) DrawItem(start, true, 0, 0, 0, 0);
    DrawItem(i, true, 0, 0, 0, 0);
}

// The key pointing to the side where sub-menus open goes into one and moves its selection on; the
// opposite key closes this menu and returns to the parent. A top menu stays open. MoveLeft is the
// mirror image.
void Menu::MoveRight() {
    if (gSubmenuToLeft == 0) {
        if (selected >= 0 && selected < itemCount && items[selected].function == kMenuItemSubmenu) {
            ExecMenuItemFunction(kMenuItemSubmenu, this, selected);
            if (openChild) openChild->SelectNextItem();
        }
    } else if (parent) {
        Hide();
    }
}

void Menu::MoveLeft() {
    if (gSubmenuToLeft == 1) {
        if (selected >= 0 && selected < itemCount && items[selected].function == kMenuItemSubmenu) {
            ExecMenuItemFunction(kMenuItemSubmenu, this, selected);
            if (openChild) openChild->SelectNextItem();
        }
    } else if (parent) {
        Hide();
    }
}

void Menu::ExecSelectedItem() {
    if (selected < 0 || selected >= itemCount) return;
    const int i = selected;
    const int f = static_cast<int>(items[i].function);
    if (!IsFunctionEnabled(f, i)) return;
    if (f != 92) {
        HideAllMenus(true, false);
        HideAllTooltips();
    }
    // Must remain the last statement, since this menu may be gone when it returns.
    RunGuarded(f, i, false);
}

// Runs each enabled, visible item with this key, not just the first, and tells whether there was
// one. The key is raised to upper case for ASCII letters only, so hotKey has to hold capitals.
bool Menu::ExecHotKey(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 0) return false;
    bool ran = false;
    for (int i = 0; i < itemCount; ++i) {
        if (items[i].hotKey != c || items[i].hidden) continue;
        const int f = static_cast<int>(items[i].function);
        if (!IsFunctionEnabled(f, i)) continue;
        ran = true;
        if (f == 92) {
            int old = selected;
            selected = i;
            if (old >= 0 && old != i)
                DrawItem(old, false, kNoPosition, kNoPosition, kNoPosition, kNoPosition);
        } else {
            HideAllMenus(true, false);
        }
        // A run that rebuilt the menus ends the walk: the items are gone.
        if (!RunGuarded(f == 92 ? 92 : f, i, true)) return true;
    }
    return ran;
}

void Menu::ExecItem(int index) {
    if (index < 0 || index >= itemCount) {
        AssertFailed("menu_func", __LINE__);
        return;
    }
    const MenuItemSlot& s = items[index];
    if (!s.command || !*s.command) return;
    // (The last argument names flags whose records are passed over: none.)
    MenuItem* record = FindMenuItemByCommand(itemList, s.label, s.command, 0);
    // This menu's own records come first, then the start menu's. With no match the command still
    // runs, but without a working directory or an entry among the recent ones.
    if (!record) record = FindMenuItemByCommand(gStartMenuItems, s.label, s.command, 0);
    const std::string command = s.command;  // the records may go while it runs
    if (AllowRemoteCmd && gRemoteCommand && command.find(';') == std::string::npos &&
        command.find("ZORWM_") != std::string::npos && IsClientCommand(command.c_str())) {
        // Only the part from "ZORWM_" on is passed to the interpreter, without the client's name
        // and options.
        std::string line = command.substr(command.find("ZORWM_"));
        // Switched off during the call, so that an item run from within it takes the ordinary
        // ExecCommand path instead of entering the interpreter again. The condition above required
        // it to be true, so setting it back to true restores it.
        AllowRemoteCmd = false;
        gRemoteCommand->Execute(line.data());
        AllowRemoteCmd = true;
        return;
    }
    // Copied like the command, because the desktop file and icon are needed again after the
    // launch, when record may no longer be valid.
    const std::string workDir = record && record->workDir ? record->workDir : "";
    const std::string desktopFile = record && record->desktopFile ? record->desktopFile : "";
    const std::string icon = record && record->icon ? record->icon : "";
    // Worked out before the launch, while this menu can still be compared with the taskbar's;
    // gTaskbar is tested again afterwards.
    const bool trayMenu = gTaskbar && (this == gTaskbar->clockMenu || this == gTaskbar->kbMenu);
    pid_t pid =
        ExecCommand(command.c_str(), workDir.empty() ? nullptr : workDir.c_str(), false, true);
    if (pid > 0) gLastLaunchPid = pid;
    // A failed clock or keyboard command leaves the tray as it was drawn.
    if (pid == -1 && trayMenu && gTaskbar) gTaskbar->DrawTray(false);
    if (!desktopFile.empty())
        putEntryToRecentsMenu(desktopFile.c_str(), icon.c_str(), gDisplay, ProgsOnlyInRecentsMenu);
}
