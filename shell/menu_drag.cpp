// Dragging start-menu entries: the drop marker while a drag moves over a
// menu, and the drag of an entry to another place in its menu, into
// another menu of the start menu's tree, or onto another program.
#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/launch_helpers.h"
#include "core/x_error_trap.h"
#include "functions/menu_function.h"
#include "shell/item_drag.h"
#include "shell/menu.h"
#include "shell/menu_sort_order.h"
#include "widgets/confirm_dialog.h"
#include "widgets/preset_colors.h"
#include "zorcore/dirs.h"
#include "zorcore/messages.h"

namespace {

constexpr char kDirectoryTail[] = "/.directory";

// The path an entry stands for: a folder's without its "/.directory".
std::string ItemPath(const MenuItem* item) {
    // A null record or a null desktopFile gives an empty path, which InsideFolder below reports as
    // lying inside no folder.
    std::string path = item && item->desktopFile ? item->desktopFile : "";
    const size_t n = std::strlen(kDirectoryTail);
    // The strict > leaves a bare "/.directory" whole instead of cutting it to nothing;
    // "/m/Games/.directory" becomes "/m/Games".
    if (path.size() > n && path.compare(path.size() - n, n, kDirectoryTail) == 0)
        path.resize(path.size() - n);
    return path;
}

std::string LastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A path without a slash is returned as it is, and one that ends in a slash gives an empty
    // name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether path lies inside folder (or is it): "Games" is not inside "Games2".
bool InsideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    // The character after the prefix decides: for folder "/m/Games" the path "/m/Games2" matches
    // all 8 characters, but its next one is '2', not '/', so it is outside.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

}  // namespace

// Moves the drop marker to the entry under the root position, or takes it down when active is
// false. Side 3 is the upper half of an entry, with the marker on its top edge, and side 2 the
// lower half, with the marker on its last row. For an entry at 40 that is 24 high, fy 51 gives
// side 3 and y 40, while fy 52 gives side 2 and y 63.
void Menu::OnDragMotion(Window w, bool active, const Point& root) {
    if (!gDisplay || !frame) return;
    if (active && !w) return;
    int index = -1, side = 3;
    if (active) {
        int fx = 0, fy = 0;
        Window child = 0;
        XErrorTrap trap;
        if (XTranslateCoordinates(gDisplay, gRoot, frame, root.x, root.y, &fx, &fy, &child)) {
            index = FindItem(child ? child : w);
            if (index >= 0) side = ItemTop(index) + itemHeight / 2 > fy ? 3 : 2;
        }
        // While the pointer stays in the same half of the same entry the marker is left mapped, so
        // it does not flicker with every motion.
        if (index == markerItem && side == markerSide) return;
    }
    XErrorTrap trap;
    if (markerItem >= 0) XUnmapWindow(gDisplay, dropMarker);
    markerItem = markerSide = -1;
    if (!active || index < 0) return;
    const int y = side == 3 ? ItemTop(index) : ItemTop(index) + itemHeight - 1;
    XMoveWindow(gDisplay, dropMarker, 3, y);
    XMapRaised(gDisplay, dropMarker);
    markerItem = index;
    markerSide = side;
}

// Places the marker, then highlights the entry under the drag through EnterItem, so that sub-menus
// open on their usual delay. It goes past OnEnter and its quick-move wait.
void Menu::FollowXdndDrag(Window w, const Point& root) {
    OnDragMotion(w, true, root);
    if (!gDisplay || !frame || !shown) return;
    int fx = 0, fy = 0, ix = 0, iy = 0;
    Window child = 0, none = 0;
    XErrorTrap trap;
    if (!XTranslateCoordinates(gDisplay, gRoot, frame, root.x, root.y, &fx, &fy, &child)) return;
    const Window item = child ? child : w;
    if (item == frame || FindItem(item) < 0 || FindItem(item) == selected) return;
    // EnterItem takes coordinates relative to the entry's own window, hence this second
    // translation.
    if (!XTranslateCoordinates(gDisplay, gRoot, item, root.x, root.y, &ix, &iy, &none)) return;
    EnterItem(item, ix, iy, root.x, root.y);
}

void Menu::DragItem(Window w, const Point& press) {
    if (FixedTaskbar || DisableDesktopChange || selected < 0 || !shown || w == frame) return;
    const int index = FindItem(w);
    if (index < 0) return;
    MenuItem* record = items[index].record;
    if (!record || !record->desktopFile || !*record->desktopFile) return;
    const std::string dragged = ItemPath(record);

    // From here on each way out has to release this pointer grab: the early return below and the
    // end of the method.
    GrabPointer(gDisplay, gRoot, True, ButtonReleaseMask | Button1MotionMask, GrabModeAsync,
                GrabModeAsync, gRoot, None, CurrentTime);
    Window target = 0;
    Point targetPoint{}, rootPoint{};
    // The picture may still be waiting to be loaded, and the loop below is given
    // items[index].icon.
    LoadPendingIcon(index);
    const bool tookPlace = DragItemLoop(items[index].window, items[index].icon, dragged.c_str(),
                                        press, nullptr, 0, &target, &targetPoint, &rootPoint);
    if (!tookPlace) {
        UngrabPointer(gDisplay, CurrentTime);
        return;
    }
    Menu* top = GetTopMenu();
    Menu* into = nullptr;
    if (target) {
        // This menu's own rectangle is tried before the tree is searched from its top menu. The
        // right and bottom edges are exclusive.
        into = rect.x <= rootPoint.x && rootPoint.x < rect.x + static_cast<int>(rect.width) &&
                       rect.y <= rootPoint.y && rootPoint.y < rect.y + static_cast<int>(rect.height)
                   ? this
                   : (top ? top->FindByPoint(rootPoint) : nullptr);
    }
    MenuItem* onto = into ? into->GetElemByWindow(target) : nullptr;
    if (into && onto) {
        // -1 places the entry before the one it is dropped on, 1 after it: in a window 24 high y
        // 12 gives -1 and y 13 gives 1. A failed attribute query leaves -1.
        int side = -1;
        {
            XWindowAttributes a;
            XErrorTrap trap;
            if (XGetWindowAttributes(gDisplay, target, &a) && targetPoint.y > a.height / 2)
                side = 1;
        }
        if (into == this) {
            const std::string reference = ItemPath(onto);
            // A drop on an entry with the same last component, such as the dragged entry itself,
            // leaves the order as it was.
            const std::string name = LastComponent(reference), moved = LastComponent(dragged);
            if (name.empty() || moved.empty() || name != moved) {
                const size_t slash = reference.rfind('/');
                const std::string folder =
                    slash == std::string::npos ? std::string() : reference.substr(0, slash);
                UpdateFolderSortOrder(itemList, folder.c_str(), moved.c_str(), name.c_str(), side);
                if (const char* startMenu = GetZorDir(ZOR_DIR_STARTMENU))
                    TouchFileLater(startMenu, 0);
            }
        } else {
            // The first entry of the target menu tells where that menu lies: if it is
            // "/m/Games/Old/a.desktop" and "/m/Games" is dragged, the folder would land inside
            // itself.
            const MenuItem* first = into->itemList;
            const std::string inside = first ? ItemPath(first) : std::string();
            if (InsideFolder(inside, dragged)) {
                ShowErrorDialog(GetZorWMMessage(100, "Can't move directory in its own subtree"));
            } else if (gStartMenuContextMenu) {
                // The move is a cut and a paste through the context menu's functions, which are
                // told their entry by contextItem: first the dragged one, then the one dropped on.
                // The paste runs only if the cut reports success.
                gStartMenuContextMenu->contextItem = record;
                if (ExecStartMenuItemFunction(ZORWM_ICON_CUT, gStartMenuContextMenu)) {
                    gStartMenuContextMenu->contextItem = onto;
                    ExecStartMenuItemFunction(ZORWM_ICON_PASTE, gStartMenuContextMenu);
                }
                // Cleared so that the context menu keeps no pointer to either record once the move
                // is over.
                gStartMenuContextMenu->contextItem = nullptr;
            }
        }
    }
    if (gStartMenu) gStartMenu->Hide();
    UngrabPointer(gDisplay, CurrentTime);
}
