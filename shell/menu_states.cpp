// Which items of a menu are enabled, offered, checked or dotted, from the
// item's function and the window the menu acts on.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "services/keyboard_layout.h"
#include "services/ksm_server.h"
#include "shell/menu.h"
#include "shell/menu_marks.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/selections.h"
#include "shell/taskbar.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "zorcore/dirs.h"
#include "zorcore/messages.h"

namespace {

bool Minimized(const Lumo* l) { return l->state & WS_MINIMIZED; }
bool Maximized(const Lumo* l) { return l->state & WS_MAXIMIZED; }
bool Resizable(const Lumo* l) { return l->IsHeightResizable() && l->IsWidthResizable(); }

// Any kind of entry counts, a directory as well as a file; a null path counts as absent.
bool FileExists(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0;
}

// A window whose command is found but empty is treated like one without a command.
bool HasCommand(Lumo* l) {
    char buf[1024];
    return GetWindowCommand(l, buf, sizeof buf) && buf[0] != '\0';
}

// Windows of the managed list that lie in the visible screen.
int WindowsOnScreen() {
    // Without a pager no window is tested for its place: the whole managed list counts.
    if (!gPager) return gDesktop.windows.count;
    Rect r;
    // The rectangle starts at the paging origin, or at 0,0 without paging, and has the size of the
    // work area, not of the full screen.
    r.x = gPaging ? gPaging->origin.x : 0;
    r.y = gPaging ? gPaging->origin.y : 0;
    r.width = gWorkArea.width;
    r.height = gWorkArea.height;
    int n = 0;
    ListIterator<Lumo> it(gDesktop.windows);
    while (Lumo* l = it.Next())
        if (l->IsInRect(r)) ++n;
    return n;
}

bool PagerNotMaximized() { return gPager && !gPager->IsMaximized(); }

// The pager grows while below this size and shrinks while at least the
// smaller one (each side).
constexpr int kPagerGrowLimit = 600;
constexpr int kPagerShrinkLimit = 25;

// Function numbers as the table compares them (a negative one is none).
uint32_t Number(int function) { return static_cast<uint32_t>(function); }

// The paging directions: 0 left, 1 right, 2 up, 3 down.
bool CanPage(int direction) {
    if (!UsePager || !gPager || !gPaging) return false;
    const int cols = gPaging->columns, rows = gPaging->rows;
    // A single page leaves nowhere to go. The product is taken as long so that large settings
    // don't overflow an int.
    if (static_cast<long>(cols) * rows < 2) return false;
    const long sw = gScreenRect.width, sh = gScreenRect.height;
    const long ox = gPaging->origin.x, oy = gPaging->origin.y;
    const long left = gPaging->topLeftPage.first, top = gPaging->topLeftPage.second;
    // The origin is in pixels and topLeftPage in whole pages, so pages are multiplied by the
    // screen size. With 3 columns, a leftmost page of -1 and a width of 1000, left is possible
    // while ox > -1000 and right while ox < (3 - 1 - 1) * 1000 = 1000.
    switch (direction) {
        case 0:
            return ox > sw * left;
        case 1:
            return ox < (cols + left - 1) * sw;
        case 2:
            return oy > sh * top;
        default:
            return oy < (rows + top - 1) * sh;
    }
}

// A path with "/fictive" anywhere in it is refused, as is a missing or empty one.
bool ContextPathUsable(const MenuItem* item) {
    return item && item->desktopFile && *item->desktopFile &&
           !std::strstr(item->desktopFile, "/fictive");
}

}  // namespace

// Show() hides the items refused here, so they take up no height. With 2 layouts set, offsets 0
// and 1 from ZORWM_BASE_KB are offered and offsets 2 and 3 are not; without gKeyboardLayout
// nothing is left out.
bool Menu::IsFunctionVisible(int function, int) const {
    // A layout item only for the layouts that are set.
    if (Number(function) >= ZORWM_BASE_KB && Number(function) <= ZORWM_ALT3_KB && gKeyboardLayout)
        return function - static_cast<int>(ZORWM_BASE_KB) < gKeyboardLayout->GroupCount();
    return true;
}

// Decides per function from the owner window and the global state. The root as owner stands for
// the desktop: functions for one window mostly refuse it, while those for many windows then go by
// the window count. The index is used just for ZORWM_STOP_CONT, whose label is also updated here.
bool Menu::IsFunctionEnabled(int function, int index) const {
    if (!owner) AssertFailed("menu", __LINE__);
    // The comparison is unsigned, so a negative function turns into a huge number and is enabled
    // here without reaching the switch.
    if (Number(function) > ZORWM_WINPROP_EDIT) return true;
    Lumo* o = owner;
    const bool isRoot = o == gRootLumo;
    const int count = gDesktop.windows.count;
    switch (function) {
        case ZORWM_NONE:
        case ZORWM_SEPARATOR:
            return false;
        case ZORWM_SAVE_SESSION:
            return gKSMServer != nullptr;
        case ZORWM_RESTORE_SESSION: {
            if (!gKSMServer) return false;
            const char* dir = GetZorDir(ZOR_DIR_CONFIG);
            return dir && FileExists((std::string(dir) + "/sessions").c_str());
        }
        case ZORWM_MINIMIZE:
            // Without a window this and the maximize, move and resize tests pass, whereas restore
            // needs a window that is minimized or maximized.
            return !o || (!Minimized(o) && !o->HasFlag(WF_NO_TBUTTON) && o->HasFlag(WF_BUTTON1));
        case ZORWM_MAXIMIZE:
            return !o || (Resizable(o) && !Minimized(o) && !Maximized(o) && o->HasFlag(WF_BUTTON2));
        case ZORWM_RESTORE:
            return o && (Minimized(o) || Maximized(o));
        case ZORWM_MOVE:
            return !o || (!Minimized(o) && !Maximized(o));
        case ZORWM_RESIZE:
            return !o || (Resizable(o) && !Minimized(o) && !Maximized(o));
        case ZORWM_TOGGLE_DECOR:
            return o && !isRoot && !(o->HasFlag(WF_TRANSIENT) && TransientNotMinimizable) &&
                   !o->HasFlag(WF_NO_TBUTTON);
        case ZORWM_RUN_ONE_MORE:
        case ZORWM_CREATE_DESKTOP_ICON:
            return o && !isRoot && !o->remote && HasCommand(o);
        case ZORWM_STOP_CONT: {
            // A caller without an index passes a negative one; the first item with this function
            // is then taken.
            int i = index;
            if (i < 0)
                for (int k = 0; k < itemCount && i < 0; ++k)
                    if (items[k].function == ZORWM_STOP_CONT) i = k;
            if (i < 0 || i >= itemCount) {
                LogMessage("Cant find function LM_STOP_CONT in menu");
                return true;
            }
            // The label is changed before the result is known, so asking whether the item is
            // enabled is also what switches its text between Stop and Continue. A disabled item
            // gets its text too.
            items[i].label =
                o && o->stopped ? GetZorWMMessage(94, "Continue") : GetZorWMMessage(93, "Stop");
            // Pid 1 is the init process, and 0 or less names no single process.
            return o && !isRoot && o->pid >= 2;
        }
        case ZORWM_SWALLOW: {
            // The docking program is looked for once.
            static const bool haveDocker = access("/usr/bin/zor-kdocker", X_OK) == 0;
            // haveDocker keeps its first answer for the life of the process, so a program
            // installed later is not noticed until a restart.
            return UseTaskbar && gTaskbar && o && !isRoot && !o->HasFlag(WF_TRANSIENT) &&
                   !Minimized(o) && haveDocker;
        }
        case ZORWM_TBTN_LEFT:
        case ZORWM_TBTN_RIGHT:
            // The window must have a button and be in the managed list, and with fewer than two
            // windows there is no neighbour to change places with.
            return o && !o->HasFlag(WF_TRANSIENT) && UseTaskbar && gTaskbar && !isRoot &&
                   o->taskbarButton && gDesktop.windows.Contains(o) && count >= 2;
        case ZORWM_OVERLAP:
        case ZORWM_TILE_HORZ:
        case ZORWM_TILE_VERT:
        case ZORWM_TILE_MATRIX:
            // A menu on an ordinary window offers these whatever the count; one on the root needs
            // at least two windows.
            return (o && !isRoot) || count > 1;
        case ZORWM_OVERLAP_INSCR:
        case ZORWM_TILE_HORZ_INSCR:
        case ZORWM_TILE_VERT_INSCR:
        case ZORWM_TILE_MATRIX_INSCR:
            if (isRoot && count < 2) return false;
            // With a pager the windows on the visible page decide: two windows on different pages
            // pass the count test above but fail here.
            return !gPager || WindowsOnScreen() >= 2;
        case ZORWM_MINIMIZE_ALL:
        case ZORWM_TOGGLE_MINIMIZE_ALL:
        case ZORWM_RESTORE_ALL:
        case ZORWM_CLOSE_ALL:
            return (o && !isRoot) || count != 0;
        case ZORWM_MINIMIZE_ALL_INSCR:
        case ZORWM_TOGGLE_MINIMIZE_ALL_INSCR:
        case ZORWM_RESTORE_ALL_INSCR:
        case ZORWM_CLOSE_ALL_INSCR:
            if (isRoot && count == 0) return false;
            return !gPager || WindowsOnScreen() >= 1;
        case ZORWM_TOGGLE_START_MENU:
            return gHaveStartPanel;
        case ZORWM_LEFT_PAGING:
        case ZORWM_RIGHT_PAGING:
        case ZORWM_UP_PAGING:
        case ZORWM_DOWN_PAGING:
            // The offset is the direction CanPage expects, so the four paging numbers must stay
            // consecutive in the order left, right, up, down.
            return CanPage(function - static_cast<int>(ZORWM_LEFT_PAGING));
        case ZORWM_BOTTOM:
        case ZORWM_TOP:
        case ZORWM_LEFT:
        case ZORWM_RIGHT:
            return UseTaskbar && !DisableDesktopChange;
        case ZORWM_TOGGLE_PAGER:
            // Unlike PagerNotMaximized(), this accepts a pager that doesn't exist, so that it can
            // be switched on.
            return !gPager || !gPager->IsMaximized();
        case ZORWM_ENABLE_PAGER:
            return !UsePager && (!gPager || !gPager->IsMaximized());
        case ZORWM_DISABLE_PAGER:
            return UsePager && (!gPager || !gPager->IsMaximized());
        case ZORWM_TOGGLE_ONTOP_PAGER:
        case ZORWM_ENABLE_ONTOP_PAGER:
        case ZORWM_DISABLE_ONTOP_PAGER:
            return PagerNotMaximized() && !EmbeddedPager;
        case ZORWM_ADD_ROW_PAGER:
        case ZORWM_SUB_ROW_PAGER:
        case ZORWM_ADD_COL_PAGER:
        case ZORWM_SUB_COL_PAGER:
        case ZORWM_MAXIMIZE_PAGER:
            return PagerNotMaximized();
        case ZORWM_INC_SIZE_PAGER:
            // Both sides must pass: 599 by 599 may still grow, 600 by 100 may not. Between 25 and
            // 599 on each side, growing and shrinking are both offered.
            return PagerNotMaximized() && !EmbeddedPager && PagerGeometry.width < kPagerGrowLimit &&
                   PagerGeometry.height < kPagerGrowLimit;
        case ZORWM_DEC_SIZE_PAGER:
            return PagerNotMaximized() && !EmbeddedPager &&
                   PagerGeometry.width >= kPagerShrinkLimit &&
                   PagerGeometry.height >= kPagerShrinkLimit;
        case ZORWM_RESTORE_PAGER:
            return gPager && gPager->IsMaximized();
        case ZORWM_LINEUP_ICON:
        case ZORWM_ORDER_ICON:
            return gDesktop.icons.count > 0;
        case ZORWM_DELETE_ICON:
        case ZORWM_ICON_PROPERTIES:
        case ZORWM_ICON_SEND_TO_TRASH:
        case ZORWM_ICON_CUT:
        case ZORWM_ICON_COPY:
            return ContextPathUsable(contextItem);
        case ZORWM_ICON_SESSION_CREATE:
            return count != 0;
        case ZORWM_ICON_PASTE:
            return CanPasteFiles();
        case ZORWM_WINPROP_ADD:
        case ZORWM_WINPROP_DEL:
        case ZORWM_WINPROP_EDIT:
            return gHaveWinPropsAdmin;
        default:
            return true;
    }
}

// Covers the on/off items; a number inside the range but without a case is unchecked. Window
// toggles read the owner's flags, the others read the configuration variables.
bool Menu::IsFunctionChecked(int function) const {
    if (Number(function) < ZORWM_TOGGLE_ONTOP || Number(function) > ZORWM_TOGGLE_ONTOP_PAGER)
        return false;
    const Lumo* o = owner;
    switch (function) {
        case ZORWM_TOGGLE_ONTOP:
            return o && o->HasFlag(WF_ONTOP);
        case ZORWM_TOGGLE_ONBOTTOM:
            return o && o->HasFlag(WF_ONBOTTOM);
        case ZORWM_TOGGLE_STICKY:
            return o && o->HasFlag(WF_STICKY);
        case ZORWM_TOGGLE_DECOR:
            // Any bit in the low byte of flags is enough: 0x02 is checked, 0x100 is not.
            return o && (o->flags & 0xFF) != 0;
        case ZORWM_TOGGLE_START_MENU:
            return UseStartButton;
        case ZORWM_TOGGLE_TASKBAR:
            return UseTaskbar;
        case ZORWM_TOGGLE_AUTOHIDE:
            return TaskbarAutoHide;
        case ZORWM_TOGGLE_ONTOP_TASKBAR:
            // The option alone doesn't check the item; a taskbar that is switched off leaves it
            // unchecked even when OnTopTaskbar is set.
            return UseTaskbar && OnTopTaskbar;
        case ZORWM_TOGGLE_FIX_TASKBAR:
            return UseTaskbar && FixedTaskbar;
        case ZORWM_TOGGLE_PAGER:
            return UsePager;
        case ZORWM_TOGGLE_ONTOP_PAGER:
            return UsePager && OnTopPager;
        default:
            return false;
    }
}

// Covers the items of which one in a group is current: pages, taskbar edges and keyboard layouts.
bool Menu::IsFunctionRadioOn(int function, int index) const {
    if (Number(function) < kMenuItemCommand || Number(function) > ZORWM_ALT3_KB) return false;
    switch (function) {
        case kMenuItemCommand: {
            // Command items share one function number, so the index is needed to reach the command
            // text that names the page.
            if (index < 0 || index >= itemCount || !gPaging) return false;
            int page = 0;
            if (!IsPageCommand(items[index].command, &page)) return false;
            // Commands count pages from 1 and PageNumberAt from 0: on the page it numbers 2, the
            // item for page 3 is dotted.
            return page == gPaging->PageNumberAt(&gPaging->origin) + 1;
        }
        case ZORWM_BOTTOM:
        case ZORWM_TOP:
        case ZORWM_LEFT:
        case ZORWM_RIGHT:
            // The position codes must follow the order of the function numbers, with ZORWM_BOTTOM
            // as 0.
            return UseTaskbar && gTaskbar &&
                   gTaskbar->position == function - static_cast<int>(ZORWM_BOTTOM);
        case ZORWM_BASE_KB:
        case ZORWM_ALT_KB:
        case ZORWM_ALT2_KB:
        case ZORWM_ALT3_KB:
            // currentGroup is compared with the offset from ZORWM_BASE_KB, so group 0 dots the
            // base layout.
            return gKeyboardLayout && gKeyboardLayout->currentGroup ==
                                          Number(function - static_cast<int>(ZORWM_BASE_KB));
        default:
            return false;
    }
}
