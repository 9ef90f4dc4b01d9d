// DropUris: every piece of a dropped URI list is copied, moved, linked,
// trashed or restored into the destination folder, or handed to an
// application entry; then the new desktop icons are placed.
#include "shell/drop_uris.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/exec_command.h"
#include "core/folder_checks.h"
#include "core/globals.h"
#include "core/inotify_watch.h"
#include "core/list.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/window_query.h"
#include "core/x_error_trap.h"
#include "platform/zorcore/dirs.h"
#include "platform/zorcore/files.h"
#include "platform/zorcore/icon_theme.h"
#include "platform/zorcore/messages.h"
#include "platform/zorcore/paths.h"
#include "platform/zorcore/strings.h"
#include "shell/dnd_menu.h"
#include "shell/drop_uris_files.h"
#include "shell/desktop_icon_set.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/quick_launch.h"
#include "shell/taskbar.h"
#include "shell/xdnd.h"
#include "widgets/confirm_dialog.h"
#include "wm/atoms.h"

namespace {

bool Exists(const char* path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0;
}

std::string Dir(int number) {
    const char* d = GetZorDir(number);
    return d ? d : "";
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

void SetCursorOn(Window w, int index) {
    if (!gDisplay || !w) return;
    if (w == gRoot) {
        SetRootCursor(index);
        return;
    }
    XErrorTrap trap;
    XDefineCursor(gDisplay, w, gCursors[index]);
}

// The last path component, a trailing slash ignored.
std::string LastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One piece's action: the drop's own, adjusted by the file systems and Shift
// for an XDND drop. background is raised for another file system.
Atom AdjustedAction(Atom action, const std::string& path, const std::string& destination,
                    bool* background) {
    struct stat s, d;
    const bool same = stat(path.c_str(), &s) == 0 && stat(destination.c_str(), &d) == 0 &&
                      s.st_dev == d.st_dev;
    const bool shift = IsEitherKeyDown(XK_Shift_L, XK_Shift_R);
    if (same) {
        if (shift && action == XA_XdndActionMove) return XA_XdndActionCopy;
        if (shift && action == XA_XdndActionCopy) return XA_XdndActionMove;
        return action;
    }
    *background = true;
    if (!shift && action == XA_XdndActionMove) return XA_XdndActionCopy;
    if (shift && action == XA_XdndActionCopy) return XA_XdndActionMove;
    return action;
}

void PlaceOnDesktop(const std::vector<std::string>& names, const std::string& desktop) {
    if (names.empty() || !Exists((desktop + "/.directory").c_str())) return;
    const bool reloading = gDesktopReloading;
    gDesktopReloading = true;
    RemoveInotifyWatch(gDesktopWatch);
    gDesktopWatch = -1;
    const int size = DesktopIconSize > 0 ? DesktopIconSize : 48;
    std::vector<Point> places =
        DroppedIconPlaces(gDndDropPoint, static_cast<int>(names.size()), size,
                          IconVerticalSpacing > 0 ? IconVerticalSpacing : 0,
                          IconHorizontalSpacing > 0 ? IconHorizontalSpacing : 0,
                          gWorkArea.height > 0 ? gWorkArea.height : 1 << 15);
    for (size_t i = 0; i < names.size(); ++i)
        SaveDesktopItemPosition(desktop.c_str(), names[i].c_str(), places[i].x, places[i].y);
    if (gDesktopWatch < 0) gDesktopWatch = AddInotifyWatch(desktop.c_str(), kFolderWatchMask);
    gDesktopReloading = reloading;
}

// The quick-launch order is rewritten; dropped on the taskbar, each name
// goes beside the button under the drop point.
void PlaceInToolbar(const std::vector<std::string>& names, Window window) {
    UpdateToolbarSortOrder(nullptr, nullptr, -1);
    if (!window || !gTaskbar || !gDisplay) return;
    const Rect& bar = gTaskbar->CurrentRect();
    const Point& p = gDndDropPoint;
    if (p.x < bar.x || p.y < bar.y || p.x >= bar.x + static_cast<int>(bar.width) ||
        p.y >= bar.y + static_cast<int>(bar.height))
        return;
    int x = 0, y = 0;
    Window child = 0;
    {
        XErrorTrap trap;
        if (!XTranslateCoordinates(gDisplay, gRoot, gTaskbar->inner, p.x, p.y, &x, &y, &child))
            return;
    }
    int side = 0;
    ToolbarButton* target = FindToolbarDropTarget(nullptr, gTaskbar->inner, Point{x, y}, &side);
    if (!target || side == 0) return;
    for (const std::string& n : names) UpdateToolbarSortOrder(n.c_str(), target, side);
}

// Starts the item's command with the files or URLs the field codes take.
void StartWith(const MenuItem* item, const char* file, const char* url, const List<char>* files,
               const List<char>* urls) {
    if (!item || !item->exec) return;
    ZorExecArgs args;
    args.file = file;
    args.url = url;
    args.files = files;
    args.urls = urls;
    args.desktopFile = item->desktopFile;
    args.name = item->name;
    char* command = ExpandExecFormatString(item->exec, &args);
    if (!command) return;
    ExecCommand(command, item->workDir && *item->workDir ? item->workDir : nullptr, false, false);
    delete[] command;
}

void PushHead(List<char>* list, const std::string& s) { list->InsertHead(ZorStrDup(s.c_str())); }

}  // namespace

bool DropUris(std::string text, Atom action, Window window, const char* destination,
              MenuItem* item, bool ask, bool noMenu) {
    if (action == None || action == XA_XdndActionPrivate) {
        LogMessage("None or private xdnd action %d", static_cast<int>(action));
        return false;
    }
    if (!destination || !Exists(destination)) {
        LogMessage("Wrong xdnd target dir '%s'", destination ? destination : "(null)");
        return false;
    }
    const std::string dest = destination;
    const int kind = GetMenuItemFileArgKind(item);
    if (!noMenu && (ask || action == XA_XdndActionAsk) && gDndMenu && kind == 0 &&
        !IsTrashMenuItem(item)) {
        HideAllMenus(false, false);
        HideAllTooltips();
        Point at;
        int gravity = 0;
        gDndMenu->CalcPopupPosition(&at, gDndDropPoint, &gravity);
        gDndMenu->SetDrop(text, action, window, destination, item, ask ? 1 : 0);
        gDndMenu->Show(at.x, at.y, gravity);
        return true;
    }

    for (Window w : {gRoot, gDndSource, window}) SetCursorOn(w, 9);
    const std::string desktop = Dir(ZOR_DIR_DESKTOP), toolbar = Dir(ZOR_DIR_TOOLBAR),
                      trash = Dir(ZOR_DIR_TRASH), home = Dir(ZOR_DIR_HOME),
                      documents = Dir(ZOR_DIR_DOCUMENTS);
    const std::string itemFile = item && item->desktopFile ? item->desktopFile : "";
    const bool intoDesktop = dest == desktop, intoToolbar = dest == toolbar,
               intoTrash = dest == trash;
    const bool adjust = ask && !noMenu;
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    bool done = false;
    std::vector<std::string> toPlace;
    List<char> files, urls, fopsCopy, fopsMove;

    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(pos, end - pos);
        pos = end + 1;
        if (piece.empty()) continue;
        const std::string path = DropPiecePath(piece, kind, locale, Exists);
        const bool isItemFile =
            !itemFile.empty() &&
            (path == itemFile || (path.size() > 5 && path.compare(5, std::string::npos, itemFile) == 0));
        if (kind == 2 || kind == 4) {
            if (!isItemFile) PushHead(kind == 2 ? &files : &urls, path);
            continue;
        }
        if (kind == 1 || kind == 3) {
            if (!item || isItemFile) continue;
            if (kind == 1)
                StartWith(item, path.c_str(), nullptr, nullptr, nullptr);
            else
                StartWith(item, nullptr, path.c_str(), nullptr, nullptr);
            done = true;
            continue;
        }
        const std::string name = LastComponent(path);
        const std::string target = dest + "/" + name;
        DropPiece op;
        op.path = path;
        op.destination = dest;
        op.target = target;
        op.workDir = item && item->workDir ? item->workDir : "";
        bool operate = !(path == itemFile || path == target || path == dest ||
                         (Contains(path, "/myhome.desktop") && dest == home) ||
                         (Contains(path, "/mydoc.desktop") && dest == documents) ||
                         Contains(path, "/mycomp.desktop"));
        struct stat st;
        if (operate && lstat(path.c_str(), &st) != 0) {
            LogMessage("URL '%s' isn't available!", path.c_str());
            operate = false;
        }
        DropOutcome outcome = DropOutcome::Check;
        if (operate) {
            // Each piece starts from the drop's own action.
            bool background = false;
            Atom pieceAction = adjust ? AdjustedAction(action, path, dest, &background) : action;
            op.background = background;
            op.intoDesktopOrToolbar = intoDesktop || intoToolbar;
            op.intoTrash = intoTrash;
            op.fromTrash = !trash.empty() && path.compare(0, trash.size() + 1, trash + "/") == 0;
            if (gHaveFops && (pieceAction == XA_XdndActionCopy || pieceAction == XA_XdndActionMove)) {
                PushHead(pieceAction == XA_XdndActionCopy ? &fopsCopy : &fopsMove, path);
                outcome = DropOutcome::Listed;
            } else if (pieceAction == XA_XdndActionCopy) {
                outcome = DropCopy(op);
            } else if (pieceAction == XA_XdndActionMove) {
                outcome = DropMove(op);
            } else if (pieceAction == XA_XdndActionLink) {
                outcome = DropLink(op);
            } else {
                outcome = DropOutcome::Skipped;
            }
        }
        switch (outcome) {
            case DropOutcome::Skipped:
                break;
            case DropOutcome::Done:
                done = true;
                toPlace.push_back(op.placedName.empty() ? name : op.placedName);
                break;
            case DropOutcome::Failed:
                break;
            case DropOutcome::BackgroundUnplaced:
                done = true;
                break;
            case DropOutcome::Listed:
            case DropOutcome::Background:
                done = true;
                if (op.placedName.empty()) toPlace.push_back(name);
                break;
            case DropOutcome::Check: {
                struct stat t;
                const bool isLink = lstat(path.c_str(), &t) == 0 && S_ISLNK(t.st_mode);
                const bool there = isLink ? lstat(target.c_str(), &t) == 0
                                          : stat(target.c_str(), &t) == 0;
                if (!there) {
                    char message[9000];
                    FormatDropMessage(message, sizeof message,
                                      GetZorWMMessage(25, "Can't drop %s to %s. Check permissions."),
                                      path.c_str(), dest.c_str());
                    ShowErrorDialog(message);
                } else {
                    done = true;
                    toPlace.push_back(op.placedName.empty() ? name : op.placedName);
                }
                break;
            }
        }
    }
    if (kind == 4 && urls.count) {
        StartWith(item, nullptr, nullptr, nullptr, &urls);
        done = true;
    }
    if (kind == 2 && files.count) {
        StartWith(item, nullptr, nullptr, &files, nullptr);
        done = true;
    }
    for (List<char>* list : {&fopsCopy, &fopsMove}) {
        if (!list->count) continue;
        std::vector<const char*> argv = {"rid-ivod", intoTrash            ? "--trash"
                                                     : list == &fopsCopy ? "--copy"
                                                                          : "--move"};
        for (ListNode<char>* n = list->head; n; n = n->next) argv.push_back(n->item);
        const std::string slash = dest + "/";
        if (!intoTrash) argv.push_back(slash.c_str());
        argv.push_back(nullptr);
        ExecArgv(argv.data(), nullptr, false, false);
    }
    if (done && kind == 0) {
        if (intoDesktop) PlaceOnDesktop(toPlace, desktop);
        if (intoTrash) DesktopUpdateTrashIcon();
        if (intoToolbar) PlaceInToolbar(toPlace, window);
    }
    for (Window w : {gRoot, gDndSource, window}) SetCursorOn(w, 0);
    for (List<char>* list : {&files, &urls, &fopsCopy, &fopsMove}) FreeStringList(list);
    if (gDndMenu) gDndMenu->ClearDrop();
    return done;
}
