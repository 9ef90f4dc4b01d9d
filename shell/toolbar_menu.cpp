/*
 * Runs the quick-launch toolbar's popup menu, from the right click to the file operation.
 * OpenToolbarMenuAt binds the menu to the button under the pointer, or to none, and stores the
 * click in gDndDropPoint. The menu then enables and shows its entries by that binding, and
 * ExecFunction hands the chosen one to a helper here or to the base Menu. NewItem and Paste read
 * gDndDropPoint later to find their place on the toolbar, so it must be set before the menu is
 * shown. File work goes to the rid-ivod program when gHaveFops is set, and is otherwise done with
 * prompts from here.
 */
#include "shell/toolbar_menu.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/run_function.h"
#include "core/x_error_trap.h"
#include "shell/desktop_icon_set.h"
#include "shell/drop_uris.h"
#include "shell/quick_launch.h"
#include "shell/selections.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "shell/taskbar_sizes.h"
#include "shell/toolbar_uri.h"
#include "shell/xdnd.h"
#include "widgets/file_prompts.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"
#include "wm/placement.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"
#include "zorcore/icon_theme.h"
#include "zorcore/paths.h"

namespace {

// Holds only while the icon functions are numbered in one unbroken range between these two.
bool IsIconFunction(int f) { return f >= ZORWM_EXEC_ICON && f <= ZORWM_ICON_RENAME; }

// Asks the server for the keys held at the moment of the call, not at the click that opened the
// menu. No display, or a pointer on another screen, counts as not held.
bool ShiftHeld() {
    if (!gDisplay) return false;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, x = 0, y = 0;
    unsigned mask = 0;
    XErrorTrap trap;
    if (!XQueryPointer(gDisplay, gRoot, &root, &child, &rx, &ry, &x, &y, &mask)) return false;
    return (mask & ShiftMask) != 0;
}

// Tied to a scope, so that every return path of ExecFunction brings the arrow back.
class BusyRoot {
public:
    BusyRoot() { SetRootCursor(kBusyCursor); }
    ~BusyRoot() { SetRootCursor(kArrowCursor); }
};

// The place for the dialogs of the programs started here: 800 x 600 at
// the taskbar's edge, kept on the screen.
Rect DialogRect() {
    Rect r{0, 0, 800, 600};
    if (gTaskbar) r.x = gTaskbar->CurrentRect().x, r.y = gTaskbar->CurrentRect().y;
    ConstrainWindowRect(&r, nullptr);
    return r;
}

std::string Folder(int number) {
    const char* d = GetZorDir(number);
    return d ? d : "";
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each word stays one argument, so a path with blanks needs no quoting. The pointers borrow from
// words, which must outlive the ExecArgv call. With notify the new process is also remembered in
// gLastLaunchPid.
void StartArgv(const std::vector<std::string>& words, bool notify) {
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    const pid_t pid = ExecArgv(argv.data(), nullptr, false, notify);
    if (notify && pid > 0) gLastLaunchPid = pid;
}

// With gHaveFops the work and its options go to rid-ivod and nothing is asked here. Otherwise the
// user confirms first, and a refusal returns before the trash icon and the toolbar are refreshed.
void DeleteOrTrash(int f, const std::string& p) {
    if (gHaveFops) {
        StartArgv({"rid-ivod", f == ZORWM_DELETE_ICON ? "--remove" : "--trash", p}, true);
    } else if (f == ZORWM_DELETE_ICON) {
        if (!ConfirmDelete(false)) return;
        RemovePathTree(p.c_str());
    } else {
        if (!ConfirmDelete(true)) return;
        if (IsMoveAllowed(p.c_str(), GetZorDir(ZOR_DIR_TRASH), 0) &&
            !ZorTrash::moveToTrash(p.c_str()))
            LogMessage("Can't move '%s' to trash!", p.c_str());
    }
    if (f == ZORWM_ICON_SEND_TO_TRASH) DesktopUpdateTrashIcon();
    RunFunction(ZORWM_UPDATE_TOOLBAR);
}

void SendTo(int f, const std::string& p) {
    const int number = f == ZORWM_ICON_SEND_TO_STARTMENU   ? ZOR_DIR_STARTMENU
                       : f == ZORWM_ICON_SEND_TO_AUTOSTART ? ZOR_DIR_AUTOSTART
                                                           : ZOR_DIR_DOCUMENTS;
    // A target folder that is not known falls back to HOME, and without HOME to ZOR_DIR_RUN.
    std::string folder = Folder(number);
    if (folder.empty()) {
        const char* home = getenv("HOME");
        folder = home && *home ? home : Folder(ZOR_DIR_RUN);
    }
    std::string source = p;
    char resolved[4096];
    // With PagerMultiDesktop a link is replaced by the file it leads to; a path that does not
    // resolve is sent as it is.
    if (PagerMultiDesktop && resolveSymLink(p.c_str(), resolved, sizeof resolved))
        source = resolved;
    const bool shift = ShiftHeld();
    if (gHaveFops) {
        // Only the source is passed for this function: the computed folder is left out, unlike in
        // the other two cases.
        if (f == ZORWM_ICON_SEND_TO_FOLDER)
            StartArgv({"rid-ivod", "-s", shift ? "--move" : "--copy", source}, false);
        else
            StartArgv({"rid-ivod", shift ? "--move" : "--copy", source, folder + "/"}, false);
        return;
    }
    // Asks about the name the item will get in the folder: /a/b.desktop sent to /home/u is checked
    // as /home/u/b.desktop.
    if (!ConfirmOverwrite((folder + "/" + BaseName(source)).c_str())) return;
    // Runs while dar-od goes on; the child reaper collects it.
    StartArgv({"/bin/cp", "-f", "-r", "--", source, folder + "/"}, false);
}

void NewItem(ToolbarButton* anchor) {
    const std::string folder = Folder(ZOR_DIR_TOOLBAR);
    char path[4096];
    if (folder.empty() ||
        !MakeNewNumberedPath(folder.c_str(), "shortcut", ".desktop", path, sizeof path, false))
        return;
    // The editor is started first and the item is then given its place by file name alone, so the
    // order does not depend on what the editor writes.
    const std::string command = MakeEditCommand(path, DialogRect(), nullptr);
    const pid_t pid = ExecCommand(command.c_str(), nullptr, false, true);
    if (pid > 0) gLastLaunchPid = pid;
    const std::string name = BaseName(path);
    // A bound button is the anchor itself. Without one the place comes from the stored click, and
    // if no button is found there the sort order is left alone.
    if (anchor) {
        UpdateToolbarSortOrder(name.c_str(), anchor, 1);
        return;
    }
    if (!gTaskbar || !gDisplay) return;
    int x = 0, y = 0;
    Window child = 0;
    {
        // The click was stored in root coordinates, while the drop target is looked up in the
        // taskbar's inner window.
        XErrorTrap trap;
        if (!XTranslateCoordinates(gDisplay, gRoot, gTaskbar->inner, gDndDropPoint.x,
                                   gDndDropPoint.y, &x, &y, &child))
            return;
    }
    int side = 0;
    if (ToolbarButton* target = FindToolbarDropTarget(nullptr, gTaskbar->inner, Point{x, y}, &side))
        UpdateToolbarSortOrder(name.c_str(), target, side);
}

void CutOrCopy(int f, const std::string& p) {
    // Clearing comes before the path test, so a cut or copy on an item without a file still ends
    // the previous offer.
    ClearCutCopy();
    if (p.empty()) return;
    OfferCutCopy(MakeFileUri(p.c_str()).c_str(),
                 f == ZORWM_ICON_CUT ? XA_XdndActionMove : XA_XdndActionCopy);
}

void Paste(ToolbarButton* bound) {
    // Data fetched into gPasteData goes before the program's own gCutCopyUri, and the action is
    // taken from the same source as the text. A missing action counts as a copy.
    const bool fetched = gPasteData && *gPasteData;
    const char* text = fetched ? gPasteData : gCutCopyUri;
    if (!text || !*text) return;
    Atom action = fetched ? gPasteAction : gCutCopyAction;
    if (!action) action = XA_XdndActionCopy;
    // A paste on a button lands at its middle: the drop point becomes the centre of the button in
    // root coordinates. Between buttons the point of the click stays in force.
    if (bound) {
        int x = 0, y = 0;
        Window child = 0;
        XErrorTrap trap;
        if (gDisplay && XTranslateCoordinates(
                            gDisplay, bound->window, gRoot, static_cast<int>(bound->rect.width) / 2,
                            static_cast<int>(bound->rect.height) / 2, &x, &y, &child))
            gDndDropPoint = Point{x, y};
    }
    while (*text == '\n' || *text == ' ' || *text == '\r') ++text;
    // The list gets its own copy, as text points into a buffer that is released further down.
    const std::string list = text;
    const std::string folder = Folder(ZOR_DIR_TOOLBAR);
    DropUris(list, action, gDndProxyWindow, folder.c_str(), nullptr, false, true);
    if (action == XA_XdndActionMove) grabSelection(XA_CLIPBOARD, gRoot, false);
    // Fetched data serves one paste. It is freed and set to null so that the next paste cannot
    // take it again, and delete[] requires that it was allocated with new[].
    if (fetched) {
        delete[] gPasteData;
        gPasteData = nullptr;
        gPasteAction = 0;
    } else {
        ClearCutCopy();
    }
}

}  // namespace

bool IsToolbarStartItemPath(const char* path) { return path && BaseName(path) == "start.desktop"; }

bool RemovePathTree(const char* path) {
    namespace fs = std::filesystem;
    if (!path || !*path) return false;
    std::error_code ec;
    // Looks at the link itself, so a link to a folder is not taken for a folder and goes to the
    // plain remove below.
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec) return false;
    // remove_all never follows links: a link, or one inside the folder,
    // goes itself and what it points at stays.
    if (fs::is_directory(st))
        fs::remove_all(path, ec);
    else
        fs::remove(path, ec);
    return !ec;
}

bool ToolbarMenu::IsFunctionEnabled(int f, int index) const {
    // Settles the icon functions between buttons before anything else: only a new item is enabled
    // there, and paste goes on to the base menu's own test.
    if (!button && IsIconFunction(f) && f != ZORWM_ICON_PASTE) return f == ZORWM_ICON_ITEM_CREATE;
    if (f == ZORWM_ICON_OPEN_WITH) return gHaveOpen;
    if (f == ZORWM_ICON_SEND_TO_EMAIL) return gHaveFops;
    if (f == ZORWM_ICON_PASTE) return Menu::IsFunctionEnabled(f, index);
    if (!button) return true;
    if (f == ZORWM_TOGGLE_START_MENU)
        return button->item && button->item->function == ZORWM_POPUP_START_MENU;
    return true;
}

bool ToolbarMenu::IsFunctionVisible(int f, int) const {
    if (f != ZORWM_TOGGLE_START_MENU) return true;
    return button && button->item && button->item->function == ZORWM_POPUP_START_MENU;
}

// Returns 1 for the functions settled here, even when an empty path or a refused prompt left
// nothing done; the rest return what the base Menu does.
int ToolbarMenu::ExecFunction(int f, int index) {
    // Must come before the switch, so that Shift turns the trash entry into a real deletion with
    // its own prompt and option.
    if (f == ZORWM_ICON_SEND_TO_TRASH && ShiftHeld()) f = ZORWM_DELETE_ICON;
    BusyRoot busy;
    if (!button && f != ZORWM_ICON_ITEM_CREATE && f != ZORWM_ICON_PASTE)
        return Menu::ExecFunction(f, index);
    // The button may go with a toolbar rebuild: its item's path is copied.
    ToolbarButton* bound = button;
    const std::string p =
        bound && bound->item && bound->item->desktopFile ? bound->item->desktopFile : "";
    switch (f) {
        case ZORWM_DELETE_ICON:
        case ZORWM_ICON_SEND_TO_TRASH:
            if (!p.empty()) DeleteOrTrash(f, p);
            return 1;
        case ZORWM_ICON_PROPERTIES: {
            struct stat st;
            // An item whose file has gone since the toolbar was built opens no dialog.
            if (p.empty() || stat(p.c_str(), &st) != 0) return 1;
            const std::string command = MakePropertiesCommand(p.c_str(), DialogRect());
            if (!command.empty()) ExecCommand(command.c_str(), nullptr, false, false);
            return 1;
        }
        case ZORWM_ICON_ITEM_CREATE:
            NewItem(bound);
            return 1;
        case ZORWM_ICON_SEND_TO_STARTMENU:
        case ZORWM_ICON_SEND_TO_AUTOSTART:
        case ZORWM_ICON_SEND_TO_FOLDER:
            if (!p.empty()) SendTo(f, p);
            return 1;
        case ZORWM_ICON_CUT:
        case ZORWM_ICON_COPY:
            CutOrCopy(f, p);
            return 1;
        case ZORWM_ICON_PASTE:
            Paste(bound);
            return 1;
        default:
            break;
    }
    if (IsToolbarStartItemPath(p.c_str())) {
        // The index is checked before items is read. Only the first 12 characters are compared, so
        // whatever follows the program name in the entry is replaced by the start menu folder.
        if (f == 93 && index >= 0 && index < itemCount && items[index].command &&
            std::strncmp(items[index].command, "zor-menuedit", 12) == 0) {
            StartArgv({"zor-menuedit", Folder(ZOR_DIR_STARTMENU)}, false);
            return 1;
        }
        // For the start item the start menu is refreshed as well, and the call then falls through
        // to the base menu for the toolbar itself.
        if (f == ZORWM_UPDATE_TOOLBAR) RunFunction(ZORWM_UPDATE_STARTMENU);
    }
    return Menu::ExecFunction(f, index);
}

namespace {

bool InToolbarArea(const Taskbar* t, const Point& p) {
    TaskbarButton* start = gRootLumo ? gRootLumo->taskbarButton : nullptr;
    Rect area;
    // Clamped before the cast, since a negative size would become a huge unsigned one. A
    // quickWidth of 100 gives an area 110 wide, starting after the start button on a horizontal
    // bar and below it on a vertical one.
    const uint32_t w = static_cast<uint32_t>(t->quickWidth + 10 > 0 ? t->quickWidth + 10 : 0);
    const uint32_t h = static_cast<uint32_t>(t->quickHeight > 0 ? t->quickHeight : 0);
    if (t->IsHorizontal())
        area = Rect{start ? static_cast<int>(start->rect.width) : 0, gTaskButtonRect.y, w, h};
    else
        area = Rect{gTaskButtonRect.x, gTaskButtonHeight, w, h};
    return PointInRect(p, area);
}

}  // namespace

void OpenToolbarMenuAt(Taskbar* taskbar, const Point& inner, const Point& root) {
    if (!taskbar || !gToolbarMenu || !InToolbarArea(taskbar, inner)) return;
    // Bound before the menu is placed and shown, because the enabled and visible tests answer by
    // this button. The lookup takes the root point, while the area test above takes the inner one.
    gToolbarMenu->button = FindToolbarButtonAt(root);
    gDndDropPoint = root;
    Point at{};
    int gravity = 0;
    gToolbarMenu->CalcPopupPosition(&at, root, &gravity);
    gToolbarMenu->Show(at.x, at.y, gravity);
}
