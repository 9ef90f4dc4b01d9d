/*
 * Runs what a menu item or menu key asks for. A chosen item goes first to its sub-menu or command
 * line, then to the file operations on the start menu's context item, and what remains goes to the
 * menu's own movements or, after the Shift mapping, to the function of the owner window. The file
 * operations share one frame: find the context item, show the busy cursor, act, then restore the
 * cursor and drop the item. Cut and copy leave an offer in globals that a later paste reads.
 */
#include "functions/menu_function.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/launch_helpers.h"
#include "core/log.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/function_table.h"
#include "functions/window_function.h"
#include "services/sound.h"
#include "shell/drop_uris.h"
#include "shell/icon.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/menu_sort_order.h"
#include "shell/paging.h"
#include "shell/selections.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_prompts.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/placement.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"
#include "zorcore/icon_theme.h"
#include "zorcore/messages.h"
#include "zorcore/paths.h"

namespace {

void PlayCommandSound() {
    if (MenuCommandSound && *MenuCommandSound) PlaySound(MenuCommandSound, false);
}

// Where the control menu of a window opens: inside its frame, below the
// title, on the screen (the frame is held in desktop coordinates).
Point ControlMenuPoint(const Lumo* l) {
    // A frame at desktop x 2000, with the view's origin at 1920 and a top border of 4, gives
    // screen x 84. Without paging the origin is 0,0.
    uint32_t top = 0, bottom = 0, left = 0, right = 0, title = 0, edge = 0;
    l->GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const Point origin = gPaging ? gPaging->origin : Point{};
    return Point{l->frameRect.x - origin.x + static_cast<int>(top),
                 l->frameRect.y - origin.y + static_cast<int>(top + title)};
}

bool PointerPosition(Point* p) {
    Window r = 0, c = 0;
    int rx = 0, ry = 0, x = 0, y = 0;
    unsigned int m = 0;
    // XQueryPointer also answers False when the pointer is on another X screen; the output is then
    // left unset, so callers must test the result.
    if (!gDisplay || !XQueryPointer(gDisplay, gRoot, &r, &c, &rx, &ry, &x, &y, &m)) return false;
    *p = Point{rx, ry};
    return true;
}

void PopupMenu(Menu* menu) {
    if (menu->shown) return;
    HideAllMenus(true, false);
    HideAllTooltips();
    // The owner decides the position below, so a menu must have one before it is popped up.
    if (!menu->owner) {
        AssertFailed("function", __LINE__);
        return;
    }
    Point p;
    // The desktop's menu opens at the pointer and remembers that point in requested; a window's
    // menu is placed from its frame.
    if (menu->owner == gRootLumo) {
        if (!PointerPosition(&p)) return;
        menu->requested = p;
    } else {
        p = ControlMenuPoint(menu->owner);
    }
    menu->Show(p.x, p.y, kGrowFromLeft | kGrowFromTop);
}

// Removes a path without following links: a link is removed itself, a
// folder with everything below it.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    // remove() takes a folder only when it is empty, so the walk must reach the contents first. A
    // nonzero answer stops the walk, leaving what was not yet removed.
    return remove(path) == 0 ? 0 : -1;
}

bool RemoveTree(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return unlink(path) == 0;
    // FTW_DEPTH visits a folder after its contents, as RemoveEntry needs; FTW_PHYS keeps the walk
    // from entering linked folders. The 16 limits the directories held open at once.
    return nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    // The length test comes first because s.size() - n would wrap around for a string shorter than
    // the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A name without a slash comes back whole; a path ending in a slash gives an empty name.
std::string BaseName(const std::string& p) {
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The new name goes into the parent folder's order next to the entry the
// context menu was opened on.
void PlaceInSortOrder(const MenuItem* item, const std::string& folder, const std::string& name,
                      const char* missingLog) {
    // A placeholder entry has no place of its own to sort next to, so nothing is recorded and the
    // start folder is not touched here.
    if (!gStartMenu || !item || std::strstr(item->desktopFile, "/fictive")) return;
    Menu* holder = gStartMenu->FindByItem(item);
    if (!holder) {
        LogMessage("%s", missingLog);
    } else {
        UpdateFolderSortOrder(holder->itemList, folder.c_str(), name.c_str(),
                              SortNameOfItem(item).c_str(), -1);
    }
    // Touched even when the holding menu was not found, since the new entry exists on disk either
    // way.
    const char* start = GetZorDir(ZOR_DIR_STARTMENU);
    if (start && *start) TouchFileLater(start, 0);
}

// Where the editors open: the menu's place, 800 x 600, kept on the screen.
Rect DialogRect(const Menu* menu) {
    Rect r{menu->rect.x, menu->rect.y, 800, 600};
    ConstrainWindowRect(&r, nullptr);
    return r;
}

const char* DestinationFolder(uint32_t number) {
    int dir = number == ZORWM_ICON_SEND_TO_STARTMENU   ? ZOR_DIR_STARTMENU
              : number == ZORWM_ICON_SEND_TO_AUTOSTART ? ZOR_DIR_AUTOSTART
              : number == ZORWM_ICON_SEND_TO_TOOLBAR   ? ZOR_DIR_TOOLBAR
                                                       : ZOR_DIR_DOCUMENTS;
    // The chosen folder may be unset: then HOME is used, then the run folder. That last answer is
    // passed on untested, so the caller must check for null.
    const char* d = GetZorDir(dir);
    if (d && *d) return d;
    const char* home = getenv("HOME");
    if (home && *home) return home;
    return GetZorDir(ZOR_DIR_RUN);
}

}  // namespace

// A failed move to the trash is logged and reported as false; it does not turn into a deletion, so
// the entry stays where it was.
bool RemoveOrTrashEntry(const char* path, bool trash) {
    if (!path || !*path) return false;
    if (!trash) return RemoveTree(path);
    if (ZorTrash::moveToTrash(path)) return true;
    LogMessage("Can't move '%s' to trash!", path);
    return false;
}

int ExecMenuItemFunction(uint32_t number, Menu* menu, int index) {
    // The index is checked only when there is a menu. A bad one counts as handled (1), so the
    // number is not tried elsewhere.
    if (menu && (index < 0 || index >= menu->itemCount)) {
        LogMessage("invalid menu item index: %d", index);
        return 1;
    }
    if (number == kMenuItemSubmenu) {
        if (menu) menu->OpenSubmenu(index);
        return 1;
    }
    if (number == kMenuItemCommand) {
        if (menu) {
            PlayCommandSound();
            menu->ExecItem(index);
        }
        return 1;
    }
    // The file operations get the number before the general menu functions. Their 0 means "not
    // mine" and lets it go on; only then is the command sound played.
    if (menu && ExecStartMenuItemFunction(number, menu) == 1) return 1;
    PlayCommandSound();
    return ExecMenuFunction(number, menu);
}

int ExecMenuFunction(uint32_t number, Menu* menu) {
    if (!menu) {
        AssertFailed("function", __LINE__);
        return 0;
    }
    switch (number) {
        case ZORWM_POPUP_MENU:
            PopupMenu(menu);
            return 1;
        case ZORWM_POPDOWN_MENU:
            menu->Hide();
            return 1;
        case kMenuKeyPrevItem:
            menu->SelectPrevItem();
            return 1;
        case kMenuKeyNextItem:
            menu->SelectNextItem();
            return 1;
        case kMenuKeyRight:
            menu->MoveRight();
            return 1;
        case kMenuKeyLeft:
            menu->MoveLeft();
            return 1;
        case kMenuKeyExecItem:
            menu->ExecSelectedItem();
            return 1;
        case ZORWM_POPDOWN_ALL_MENU:
            HideAllMenus(true, false);
            return 1;
        default:
            break;
    }
    // Mapped after the switch, so the modifiers can change a window function but not one of the
    // menu numbers handled above.
    const uint32_t mapped = MapFunctionCode(number, menu->releaseModifiers);
    return ExecWindowFunction(mapped, menu->owner);
}

int PopupDesktopMenu() {
    if (!gRootLumo) return 1;
    gRootLumo->SetFocus(false);
    if (gSelectedIcons.count > 0) gSelectedIcons.Clear(false, false);
    if (gRootLumo->ctrlMenu) {
        // The owner has to be set before the popup: PopupMenu refuses a menu without one, and only
        // gRootLumo as owner makes it open at the pointer.
        gRootLumo->ctrlMenu->SetOwner(gRootLumo);
        ExecMenuFunction(ZORWM_POPUP_MENU, gRootLumo->ctrlMenu);
    }
    return 1;
}

int ExecStartMenuItemFunction(uint32_t number, Menu* menu) {
    if (!menu) return 0;
    // The context item may be held by this menu or by its direct parent. holder remembers which of
    // the two, because its contextItem is cleared at the end.
    MenuItem* item = menu->contextItem;
    Menu* holder = menu;
    if (!item) {
        if (!menu->parent) return 0;
        holder = menu->parent;
        item = holder->contextItem;
        if (!item) return 0;
    }
    if (!item->desktopFile || !*item->desktopFile) return 0;
    const bool placeholder = std::strstr(item->desktopFile, "/fictive") != nullptr;
    struct stat st;
    // A placeholder stands for no real file, so a failed lstat is accepted for it, but only for
    // creating or pasting, which need just the folder part of its path.
    if (lstat(item->desktopFile, &st) != 0 &&
        !(placeholder && (number == ZORWM_ICON_ITEM_CREATE || number == ZORWM_ICON_FOLDER_CREATE ||
                          number == ZORWM_ICON_PASTE)))
        return 0;
    std::string path = item->desktopFile;
    if (path.find('/') == std::string::npos) return 0;
    // A folder is represented by the .directory file inside it. Cutting those 11 characters makes
    // the operations act on the folder: "/m/Games/.directory" becomes "/m/Games", with "/m" as its
    // parent folder.
    if (EndsWith(path, "/.directory")) path.resize(path.size() - 11);
    const std::string folder = path.substr(0, path.find_last_of('/'));
    const bool shift = IsEitherKeyDown(XK_Shift_L, XK_Shift_R);
    // Done before the range test and the switch, so that the question asked, the action and the
    // final touch all follow the changed number.
    if (number == ZORWM_ICON_SEND_TO_TRASH && shift) number = ZORWM_DELETE_ICON;
    // Numbers refused here return before the cursor changes and leave the context item in place
    // for the caller's next attempt.
    if (number < ZORWM_DELETE_ICON || number > ZORWM_ICON_PASTE ||
        number == ZORWM_ICON_TXT_CREATE || number == ZORWM_ICON_SESSION_CREATE ||
        number == ZORWM_ICON_SEND_TO_HOME || number == ZORWM_ICON_SEND_TO_MYDOC ||
        number == ZORWM_ICON_SEND_TO_FLOPPY || number == ZORWM_ICON_SEND_TO_PAGE)
        return 0;
    SetRootCursor(kBusyCursor);
    // The entry itself is acted on: a link is deleted or trashed as a link,
    // never the tree it points to.
    const std::string& source = path;
    int result = 1;
    bool leaveCursor = false;  // a launch ends the busy cursor itself
    switch (number) {
        case ZORWM_DELETE_ICON:
        case ZORWM_ICON_SEND_TO_TRASH: {
            const bool trash = number == ZORWM_ICON_SEND_TO_TRASH;
            const char* question = trash ? GetZorWMMessage(84, "Are you sure send to trash ?")
                                         : GetZorWMMessage(85, "Are you sure to delete ?");
            // The arrow is shown while the dialog waits for an answer; only the answer 0 lets the
            // removal go on.
            SetRootCursor(kArrowCursor);
            if (AskConfirmDialog(question, nullptr, nullptr, 0, 0) != 0) break;
            RemoveOrTrashEntry(source.c_str(), trash);
            ExecFunction(ZORWM_UPDATE_STARTMENU);
            break;
        }
        case ZORWM_ICON_PROPERTIES: {
            const std::string command = MakePropertiesCommand(source.c_str(), DialogRect(menu));
            if (!command.empty()) {
                // The launched process is remembered in gLastLaunchPid, and the busy cursor is
                // left on for it.
                const pid_t pid = ExecCommand(command.c_str(), nullptr, false, true);
                if (pid > 0) gLastLaunchPid = pid;
            }
            // Without the properties program nothing tells the menu of a change.
            if (!gHaveProps) {
                const char* start = GetZorDir(ZOR_DIR_STARTMENU);
                if (start && *start) TouchFileLater(start, 0);
            }
            leaveCursor = true;
            break;
        }
        case ZORWM_ICON_ITEM_CREATE: {
            char made[4096];
            const std::string parent =
                placeholder ? path.substr(0, path.find_last_of('/')) : folder;
            // The file must exist under its final numbered name before the editor command is
            // built, because that command is given the path.
            if (!MakeNewNumberedPath(parent.c_str(), "shortcut", ".desktop", made, sizeof made,
                                     false))
                break;
            const std::string command = MakeEditCommand(made, DialogRect(menu), nullptr);
            const pid_t pid = ExecCommand(command.c_str(), nullptr, false, true);
            if (pid > 0) gLastLaunchPid = pid;
            PlaceInSortOrder(item, parent, BaseName(made), "menu item create: submenu not found");
            leaveCursor = true;
            break;
        }
        case ZORWM_ICON_FOLDER_CREATE: {
            char made[4096];
            const std::string parent =
                placeholder ? path.substr(0, path.find_last_of('/')) : folder;
            // Either step may fail, the choice of a free name or the creation itself; both end in
            // the same error dialog. Mode 0700 gives access to the owner alone.
            if (!MakeNewNumberedPath(parent.c_str(), GetZorWMMessage(37, "New folder"), "", made,
                                     sizeof made, false) ||
                MakeDirectory(made, nullptr, 0700) != 0) {
                SetRootCursor(kArrowCursor);
                ShowErrorDialog(GetZorWMMessage(38, "Can't create a new folder!"));
                break;
            }
            PlaceInSortOrder(item, parent, BaseName(made), "menu item create: submenu not found");
            break;
        }
        case ZORWM_ICON_SEND_TO_STARTMENU:
        case ZORWM_ICON_SEND_TO_AUTOSTART:
        case ZORWM_ICON_SEND_TO_TOOLBAR:
        case ZORWM_ICON_SEND_TO_FOLDER: {
            const char* dest = DestinationFolder(number);
            if (!dest) break;
            char target[8192];
            std::snprintf(target, sizeof target, "%s/%s", dest, BaseName(source).c_str());
            struct stat tst;
            // lstat also finds a link whose target is gone, so the question is asked for that too.
            if (lstat(target, &tst) == 0) {
                SetRootCursor(kArrowCursor);
                char q[8400];
                std::snprintf(q, sizeof q, GetZorWMMessage(56, "'%s' already exists. Overwrite?"),
                              target);
                if (AskConfirmDialog(q, nullptr, nullptr, 0, 0) != 0) break;
            }
            std::error_code ec;
            // Folders are copied with their contents, existing files are replaced and links are
            // copied as links. With ec passed in, a failure is reported there and logged instead
            // of thrown.
            std::filesystem::copy(source, target,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing |
                                      std::filesystem::copy_options::copy_symlinks,
                                  ec);
            if (ec) LogMessage("Can't copy '%s' to '%s'", source.c_str(), target);
            break;
        }
        case ZORWM_ICON_CUT:
        case ZORWM_ICON_COPY: {
            // The action travels with the URI: paste reads it to tell a move from a copy.
            OfferCutCopy(FileUri(source).c_str(),
                         number == ZORWM_ICON_CUT ? XA_XdndActionMove : XA_XdndActionCopy);
            break;
        }
        case ZORWM_ICON_PASTE: {
            // Data in gPasteData takes precedence over the program's own cut or copy offer, and
            // the action must come from the same source as the text. An action of 0 counts as a
            // copy.
            const bool fetched = gPasteData && *gPasteData;
            const char* text = fetched ? gPasteData : gCutCopyUri;
            if (!text || !*text) break;
            while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
            Atom action = fetched ? gPasteAction : gCutCopyAction;
            if (!action) action = XA_XdndActionCopy;
            const std::string parent =
                placeholder ? path.substr(0, path.find_last_of('/')) : folder;
            std::string name;
            if (DropUris(text, action, gDndProxyWindow, parent.c_str(), nullptr, false, true)) {
                name = text;
                name = name.substr(0, name.find_first_of("\r\n"));
                name = PercentDecode(BaseName(name));
            }
            if (action == XA_XdndActionMove) grabSelection(XA_CLIPBOARD, gRoot, false);
            // text may point into gPasteData, so it must not be used after this; name already
            // holds its own copy. The buffer is released with delete[] and so has to come from
            // new[].
            if (fetched) {
                delete[] gPasteData;
                gPasteData = nullptr;
                gPasteAction = 0;
            } else {
                ClearCutCopy();
            }
            if (!name.empty())
                PlaceInSortOrder(item, parent, name, "menu item paste: submenu not found");
            break;
        }
        default:
            result = 0;
            break;
    }
    // These operations can change what lies below the start folder, so it is marked as touched;
    // the create and paste cases do this through PlaceInSortOrder.
    if (number == ZORWM_DELETE_ICON || number == ZORWM_ICON_SEND_TO_TRASH ||
        (number >= ZORWM_ICON_SEND_TO_STARTMENU && number <= ZORWM_ICON_SEND_TO_FOLDER)) {
        const char* start = GetZorDir(ZOR_DIR_STARTMENU);
        if (start && *start) TouchFileLater(start, 0);
    }
    if (!leaveCursor) SetRootCursor(kArrowCursor);
    // A placeholder item is owned and freed here. Clearing contextItem right after keeps the
    // holder from pointing at freed memory.
    if (placeholder) {
        FreeMenuItemStrings(item);
        delete item;
    }
    holder->contextItem = nullptr;
    return result;
}
