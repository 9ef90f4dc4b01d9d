// Which items of a menu are enabled, offered, checked or dotted, from the
// item's function and the window the menu acts on.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/function_numbers.h"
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

bool FileExists(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0;
}

bool HasCommand(Lumo* l) {
    char buf[1024];
    return GetWindowCommand(l, buf, sizeof buf) && buf[0] != '\0';
}

// Windows of the managed list that lie in the visible screen.
int WindowsOnScreen() {
    if (!gPager) return gDesktop.windows.count;
    Rect r;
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

// The paging directions: 0 left, 1 right, 2 up, 3 down.
bool CanPage(int direction) {
    if (!UsePager || !gPager || !gPaging) return false;
    const int cols = gPaging->columns, rows = gPaging->rows;
    if (static_cast<long>(cols) * rows < 2) return false;
    const long sw = gScreenRect.width, sh = gScreenRect.height;
    const long ox = gPaging->origin.x, oy = gPaging->origin.y;
    const long left = gPaging->topLeftPage.first, top = gPaging->topLeftPage.second;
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

bool ContextPathUsable(const MenuItem* item) {
    return item && item->desktopFile && *item->desktopFile &&
           !std::strstr(item->desktopFile, "/fictive");
}

}  // namespace

bool Menu::IsFunctionVisible(int function, int) const {
    // A layout item only for the layouts that are set.
    if (function >= ZORWM_BASE_KB && function <= ZORWM_ALT3_KB && gKeyboardLayout)
        return function - ZORWM_BASE_KB < gKeyboardLayout->GroupCount();
    return true;
}

bool Menu::IsFunctionEnabled(int function, int index) const {
    if (!owner) AssertFailed("menu", __LINE__);
    if (function > ZORWM_WINPROP_EDIT) return true;
    Lumo* o = owner;
    const bool isRoot = o == gRootLumo;
    const int count = gDesktop.windows.count;
    switch (function) {
        case 0:
        case 91:
            return false;
        case 6:
            return gKSMServer != nullptr;
        case 7: {
            if (!gKSMServer) return false;
            const char* dir = GetZorDir(ZOR_DIR_CONFIG);
            return dir && FileExists((std::string(dir) + "/sessions").c_str());
        }
        case 22:
            return !o || (!Minimized(o) && !o->HasFlag(WF_NO_TBUTTON) && o->HasFlag(WF_BUTTON1));
        case 23:
            return !o || (Resizable(o) && !Minimized(o) && !Maximized(o) && o->HasFlag(WF_BUTTON2));
        case 24:
            return o && (Minimized(o) || Maximized(o));
        case 30:
            return !o || (!Minimized(o) && !Maximized(o));
        case 31:
            return !o || (Resizable(o) && !Minimized(o) && !Maximized(o));
        case 48:
            return o && !isRoot && !(o->HasFlag(WF_TRANSIENT) && TransientNotMinimizable) &&
                   !o->HasFlag(WF_NO_TBUTTON);
        case 49:
        case 50:
            return o && !isRoot && !o->remote && HasCommand(o);
        case 51: {
            int i = index;
            if (i < 0)
                for (int k = 0; k < itemCount && i < 0; ++k)
                    if (items[k].function == ZORWM_STOP_CONT) i = k;
            if (i < 0 || i >= itemCount) {
                LogMessage("Cant find function LM_STOP_CONT in menu");
                return true;
            }
            items[i].label =
                o && o->stopped ? GetZorWMMessage(94, "Continue") : GetZorWMMessage(93, "Stop");
            return o && !isRoot && o->pid >= 2;
        }
        case 52: {
            // The docking program is looked for once.
            static const bool haveDocker = access("/usr/bin/zor-kdocker", X_OK) == 0;
            return UseTaskbar && gTaskbar && o && !isRoot && !o->HasFlag(WF_TRANSIENT) &&
                   !Minimized(o) && haveDocker;
        }
        case 53:
        case 54:
            return o && !o->HasFlag(WF_TRANSIENT) && UseTaskbar && gTaskbar && !isRoot &&
                   o->taskbarButton && gDesktop.windows.Contains(o) && count >= 2;
        case 65:
        case 67:
        case 69:
        case 71:
            return (o && !isRoot) || count > 1;
        case 66:
        case 68:
        case 70:
        case 72:
            if (isRoot && count < 2) return false;
            return !gPager || WindowsOnScreen() >= 2;
        case 73:
        case 75:
        case 77:
        case 79:
            return (o && !isRoot) || count != 0;
        case 74:
        case 76:
        case 78:
        case 80:
            if (isRoot && count == 0) return false;
            return !gPager || WindowsOnScreen() >= 1;
        case 82:
            return gHaveStartPanel;
        case 95:
        case 96:
        case 97:
        case 98:
            return CanPage(function - 95);
        case 100:
        case 101:
        case 102:
        case 103:
            return UseTaskbar && !DisableDesktopChange;
        case 118:
            return !gPager || !gPager->IsMaximized();
        case 119:
            return !UsePager && (!gPager || !gPager->IsMaximized());
        case 120:
            return UsePager && (!gPager || !gPager->IsMaximized());
        case 121:
        case 122:
        case 123:
            return PagerNotMaximized() && !EmbeddedPager;
        case 124:
        case 125:
        case 126:
        case 127:
        case 131:
            return PagerNotMaximized();
        case 128:
            return PagerNotMaximized() && !EmbeddedPager && PagerGeometry.width < 600 &&
                   PagerGeometry.height < 600;
        case 129:
            return PagerNotMaximized() && !EmbeddedPager && PagerGeometry.width >= 25 &&
                   PagerGeometry.height >= 25;
        case 132:
            return gPager && gPager->IsMaximized();
        case 134:
        case 135:
            return gDesktop.icons.count > 0;
        case 139:
        case 140:
        case 147:
        case 154:
        case 155:
            return ContextPathUsable(contextItem);
        case 143:
            return count != 0;
        case 156:
            return CanPasteFiles();
        case 184:
        case 185:
        case 186:
            return gHaveWinPropsAdmin;
        default:
            return true;
    }
}

bool Menu::IsFunctionChecked(int function) const {
    if (function < ZORWM_TOGGLE_ONTOP || function > ZORWM_TOGGLE_ONTOP_PAGER) return false;
    const Lumo* o = owner;
    switch (function) {
        case 36:
            return o && o->HasFlag(WF_ONTOP);
        case 37:
            return o && o->HasFlag(WF_ONBOTTOM);
        case 38:
            return o && o->HasFlag(WF_STICKY);
        case 48:
            return o && (o->flags & 0xFF) != 0;
        case 82:
            return UseStartButton;
        case 104:
            return UseTaskbar;
        case 109:
            return TaskbarAutoHide;
        case 112:
            return UseTaskbar && OnTopTaskbar;
        case 117:
            return UseTaskbar && FixedTaskbar;
        case 118:
            return UsePager;
        case 121:
            return UsePager && OnTopPager;
        default:
            return false;
    }
}

bool Menu::IsFunctionRadioOn(int function, int index) const {
    if (function < kMenuItemCommand || function > ZORWM_ALT3_KB) return false;
    switch (function) {
        case 93: {
            if (index < 0 || index >= itemCount || !gPaging) return false;
            int page = 0;
            if (!IsPageCommand(items[index].command, &page)) return false;
            return page == gPaging->PageNumberAt(&gPaging->origin) + 1;
        }
        case 100:
        case 101:
        case 102:
        case 103:
            return UseTaskbar && gTaskbar && gTaskbar->position == function - 100;
        case 162:
        case 163:
        case 164:
        case 165:
            return gKeyboardLayout &&
                   gKeyboardLayout->currentGroup == static_cast<uint32_t>(function - 162);
        default:
            return false;
    }
}
