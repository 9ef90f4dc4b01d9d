// The desktop icons' context menu: which items are enabled, the trash
// icon's "Clean" label, and the icon functions: open, open with, e-mail,
// properties, the new items on the desktop, cut, copy, paste, the arrow
// keys and rename. The file transfers are in icon_file_transfer.cpp.
#include "shell/icon_menu_functions.h"

#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/child_reaper.h"
#include "core/exec_command.h"
#include "core/function_numbers.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/launch_helpers.h"
#include "core/log.h"
#include "core/run_function.h"
#include "core/screens.h"
#include "services/sound.h"
#include "shell/desktop_icon.h"
#include "shell/desktop_icon_set.h"
#include "shell/drop_uris.h"
#include "shell/icon.h"
#include "shell/menu.h"
#include "shell/selections.h"
#include "shell/xdnd.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_prompts.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"
#include "wm/placement.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"
#include "zorcore/files.h"
#include "zorcore/icon_theme.h"
#include "zorcore/messages.h"
#include "zorcore/paths.h"

// A borrowed pointer, null while no label is replaced. PrepareTrashLabel saves and restores it,
// and the menu's destructor drops it.
const char* gSavedTrashItemLabel = nullptr;
int gSavedTrashItemIndex = -1;

// The argument vector borrows the strings of words and ends in the null pointer that exec needs.
// Only a launch with notify updates gLastLaunchPid, which ExecFunction compares to decide whether
// the busy cursor stays; a quiet helper such as the rename editor therefore leaves the arrow.
pid_t LaunchWords(const std::vector<std::string>& words, bool notify) {
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    pid_t pid = ExecArgv(argv.data(), nullptr, !notify, notify);
    if (notify && pid > 0) gLastLaunchPid = pid;
    return pid;
}

namespace {

constexpr int kArrow = 0;
constexpr int kBusy = 9;

// A folder without a path becomes an empty string, because a std::string must not be built from a
// null pointer.
std::string Dir(int n) {
    const char* d = GetZorDir(n);
    return d ? d : "";
}

// Folds a missing icon, a missing menu item and an empty path into one null result, so callers
// need a single test. The pointer still belongs to the menu item and is not to be freed.
const char* PathOf(const Icon* icon) {
    const MenuItem* r = icon ? icon->GetMenuItem() : nullptr;
    return r && r->desktopFile && *r->desktopFile ? r->desktopFile : nullptr;
}

// Starts from an 800 by 600 window at the icon's corner, or at 0,0 without an icon, and lets
// ConstrainWindowRect adjust it.
Rect FittedRect(const Icon* icon) {
    Rect r{icon ? icon->box.x : 0, icon ? icon->box.y : 0, 800, 600};
    ConstrainWindowRect(&r, nullptr);
    return r;
}

// An icon of the function kind runs its function and never reaches the command part. The others
// need both a menu item and a non-empty command, otherwise nothing happens, not even the sound.
void Open(Icon* icon) {
    if (icon->kind == kIconFunction) {
        RunFunction(icon->function);
        return;
    }
    MenuItem* r = icon->GetMenuItem();
    if (!r || !icon->command || !*icon->command) return;
    PlaySound(MenuCommandSound, false);
    // The entry's own file codes stand for no further files here.
    List<char> none;
    pid_t pid = ExecCommandWithFiles(icon->command, r->workDir, false, true, &none);
    if (pid > 0) gLastLaunchPid = pid;
    if (r->desktopFile && *r->desktopFile)
        putEntryToRecentsMenu(r->desktopFile, r->icon, gDisplay, ProgsOnlyInRecentsMenu);
}

// The trash icon stands for the trash folder itself, so its path comes from the folder table and
// not from its menu item. For other icons the file must still exist, or no window is started.
void Properties(Icon* icon) {
    if (icon->kind == kIconFunction) return;
    std::string path;
    if (icon == gTrashIcon) {
        path = Dir(ZOR_DIR_TRASH);
    } else {
        const char* p = PathOf(icon);
        struct stat st;
        if (!p || stat(p, &st) != 0) return;
        path = p;
    }
    std::string cmd = MakePropertiesCommand(path.c_str(), FittedRect(icon));
    if (cmd.empty()) return;
    pid_t pid = ExecCommand(cmd.c_str(), nullptr, false, true);
    if (pid > 0) gLastLaunchPid = pid;
}

// Where the desktop menu was opened (its requested point, else its place).
Point DesktopMenuPoint() {
    // Both requested coordinates must be set to count. Without a desktop menu the corner of the
    // work area serves, so callers always get a usable point.
    Menu* m = gRootLumo ? gRootLumo->ctrlMenu : nullptr;
    if (!m) return Point{gWorkArea.x, gWorkArea.y};
    if (m->requested.x != kNoRequestedPoint && m->requested.y != kNoRequestedPoint)
        return m->requested;
    return Point{m->rect.x, m->rect.y};
}

// After a new item was made: the refresh, then its icon at the menu point.
void PlaceNewItem(const std::string& path) {
    // The refresh has to run before the search, since the icon is looked up by its path in the
    // refreshed list. When no icon has that path, the selection stays as it was.
    RunFunction(ZORWM_UPDATE_SHORTCUT);
    for (ListNode<Icon>* n = gDesktop.icons.head; n; n = n->next) {
        Icon* icon = n->item;
        const char* p = PathOf(icon);
        if (!p || path != p) continue;
        Point at = DesktopMenuPoint();
        const int W = static_cast<int>(gWorkArea.width), H = static_cast<int>(gWorkArea.height);
        if (at.x + static_cast<int>(icon->box.width) > gWorkArea.x + W)
            at.x = W - static_cast<int>(icon->box.width);
        if (at.y + static_cast<int>(icon->box.height) > gWorkArea.y + H)
            at.y = H - static_cast<int>(icon->box.height);
        // The target point is meant for the box, so stored moves by the distance the box still has
        // to go. With box.x 100, stored.x 110 and a target of 300, stored.x becomes 310.
        icon->stored.x += at.x - icon->box.x;
        icon->stored.y += at.y - icon->box.y;
        gDesktop.AlignIcon(icon);
        icon->PlaceAtStored();
        // Clearing first leaves the new icon as the only selected one, ready for a rename or the
        // arrow keys.
        Icon::UnselectAll();
        icon->Select();
        return;
    }
}

// Picks a free path, then starts the editor on it. Without a path nothing is started; an empty
// edit command skips only the launch, and the item is still looked up and placed.
void NewShortcut() {
    char path[4096];
    if (!MakeNewNumberedPath(Dir(ZOR_DIR_DESKTOP).c_str(), "shortcut", ".desktop", path,
                             sizeof path, false))
        return;
    const Point p = DesktopMenuPoint();
    Rect r{p.x, p.y, 800, 600};
    ConstrainWindowRect(&r, nullptr);
    // The editor gets the fitted window rectangle in r, but the unadjusted menu point here. Two
    // 32-bit numbers of at most 11 characters make 29 characters in all, so 64 bytes are enough.
    char extra[64];
    std::snprintf(extra, sizeof extra, "-x %d -y %d", p.x, p.y);
    std::string cmd = MakeEditCommand(path, r, extra);
    if (!cmd.empty()) {
        pid_t pid = ExecCommand(cmd.c_str(), nullptr, false, true);
        if (pid > 0) gLastLaunchPid = pid;
    }
    PlaceNewItem(path);
}

// A new empty file, made exclusively so that nothing existing is touched.
bool NewFile(const char* base, const char* ext, mode_t mode, std::string* made) {
    char path[4096];
    if (!MakeNewNumberedPath(Dir(ZOR_DIR_DESKTOP).c_str(), base, ext, path, sizeof path, true)) {
        char text[4200];
        std::snprintf(text, sizeof text, GetZorWMMessage(41, "Can't create %s"),
                      (Dir(ZOR_DIR_DESKTOP) + "/" + base + ext).c_str());
        ShowErrorDialog(text);
        return false;
    }
    // A failed chmod is only logged; the file exists by now and its path is still handed back.
    if (chmod(path, mode) != 0) LogMessage("Cant set attributes on %s", path);
    *made = path;
    return true;
}

// Lets mkdir itself test the name, so no gap lies between a check and the creation. If the numbers
// 1 and 2 are taken, both calls fail with EEXIST and the third makes the folder with number 3. Any
// other error, such as a missing right, ends the loop at once, because further numbers would fail
// the same way.
void NewFolder() {
    const std::string dir = Dir(ZOR_DIR_DESKTOP);
    const char* base = GetZorWMMessage(37, "New folder");
    for (int n = 1; n < 100000; ++n) {
        const std::string path = dir + "/" + base + std::to_string(n);
        if (mkdir(path.c_str(), 0700) == 0) {
            PlaceNewItem(path);
            return;
        }
        if (errno != EEXIST) break;
    }
    ShowErrorDialog(GetZorWMMessage(38, "Can't create a new folder!"));
}

// NewFile claims a new name first, and the text is then written into that file. It starts with
// mode 0600 and becomes executable only after the writing, so a half-written script is not yet
// runnable.
void NewSessionScript() {
    if (gDesktop.windows.count <= 1) return;
    std::string path;
    if (!NewFile(GetZorWMMessage(40, "SessionScript"), ".sh", 0600, &path)) return;
    const std::string text = MakeSessionScript();
    FILE* f = std::fopen(path.c_str(), "w");
    if (f) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    if (chmod(path.c_str(), 0700) != 0) LogMessage("Cant set attributes on %s", path.c_str());
    PlaceNewItem(path);
}

// Walks a probe point away from the first selected icon, one box width or height per step, and
// selects the first icon whose box contains it. Gaps between icons are thereby stepped over.
// Further selected icons do not matter and lose their selection.
void MoveSelection(int function) {
    if (!gSelectedIcons.head || !gSelectedIcons.head->item) return;
    Icon* start = gSelectedIcons.head->item;
    const int w = static_cast<int>(start->box.width), h = static_cast<int>(start->box.height);
    Point p{start->box.x + w / 2, start->box.y + w / 2};
    Icon::UnselectAll();
    const int W = static_cast<int>(gWorkArea.width), H = static_cast<int>(gWorkArea.height);
    // Every point the wrap reaches is visited once at most; when none lies
    // in a box, the start icon is selected again.
    const int steps = 2 * (std::max(W, H) / std::max(1, std::min(w, h)) + 2);
    // In a 1920 by 1080 work area with 64 by 64 boxes there are 2 * (1920 / 64 + 2) = 64 steps.
    // The lower limit of 1 on the box size prevents a division by zero.
    for (int i = 0; i < steps; ++i) {
        switch (function) {
            case ZORWM_ICON_UP:
                p.y -= h;
                break;
            case ZORWM_ICON_DOWN:
                p.y += h;
                break;
            case ZORWM_ICON_LEFT:
                p.x -= w;
                break;
            default:
                p.x += w;
                break;
        }
        // A point that leaves on one side comes back near the opposite one, while its other
        // coordinate is kept, so the search stays in its row or column. With W 1920 and w 64, an x
        // of -20 becomes 1888.
        if (p.y < 0) p.y = H - w / 2;
        if (p.y > gWorkArea.y + H) p.y = w / 2;
        if (p.x < 0) p.x = W - w / 2;
        if (p.x > gWorkArea.x + W) p.x = w / 2;
        // Where boxes overlap, the icon nearest the head of the list wins. After a wrap this can
        // be the start icon itself.
        for (ListNode<Icon>* n = gDesktop.icons.head; n; n = n->next) {
            if (n->item && PointInRect(p, n->item->box)) {
                n->item->Select();
                return;
            }
        }
    }
    start->Select();
}

// Only the first selected icon is renamed, and only if it has a file. The selection is left alone,
// which the fallback to the properties relies on.
void Rename() {
    if (!gSelectedIcons.head || !gSelectedIcons.head->item) return;
    Icon* icon = gSelectedIcons.head->item;
    const char* path = PathOf(icon);
    if (!path) return;
    // Without the line editor the properties take its place; ExecFunction finds the icons through
    // the selection that is still set.
    if (!gHaveLineEdit) {
        if (gIconMenu) gIconMenu->ExecFunction(ZORWM_ICON_PROPERTIES, -1);
        return;
    }
    // The editor of an earlier rename is ended before the next one starts, and the new pid then
    // takes its place in gIconRenamePid.
    SignalRememberedChild(&gIconRenamePid, SIGTERM, true);
    const Rect& t = icon->labelRect;
    pid_t pid = LaunchWords({"ded-evadidav", "-x", std::to_string(t.x), "-y", std::to_string(t.y),
                             "-w", std::to_string(t.width), "-h", std::to_string(t.height), path},
                            false);
    RememberChildPid(&gIconRenamePid, pid);
}

// An empty selection withdraws the earlier cut or copy instead of keeping it. The text is
// allocated for this function and freed here; delete[] accepts the null pointer that is left when
// there was none.
void CutOrCopy(int function) {
    char* uris = nullptr;
    if (GetSelectedIconUriText(&uris) > 0)
        OfferCutCopy(uris, function == ZORWM_ICON_CUT ? XA_XdndActionMove : XA_XdndActionCopy);
    else
        ClearCutCopy();
    delete[] uris;
}

// Pastes another program's files (fetched by the paste check) or the own
// cut or copy into the desktop folder; a cut pastes once, then CLIPBOARD is
// given up.
void Paste() {
    // Fetched data takes precedence over the own cut or copy, and its action is taken from the
    // same source, so that text and action belong together.
    const bool fetched = gPasteData && *gPasteData;
    const char* text = fetched ? gPasteData : gCutCopyUri;
    if (!text || !*text) return;
    Atom action = fetched ? gPasteAction : gCutCopyAction;
    // A missing action means copy, which leaves the source files in place.
    if (!action) action = XA_XdndActionCopy;
    while (*text == '\n' || *text == ' ' || *text == '\r') ++text;
    // Takes a copy of its own, since text points into a buffer that is given up further down.
    const std::string list = text;
    const std::string folder = Dir(ZOR_DIR_DESKTOP);
    DropUris(list, action, gDndProxyWindow, folder.c_str(), nullptr, false, true);
    if (action == XA_XdndActionMove) grabSelection(XA_CLIPBOARD, gRoot, false);
    // Clearing the pointer with the buffer prevents a second delete and lets the next paste fall
    // back to the own cut or copy, unless new data was fetched.
    if (fetched) {
        delete[] gPasteData;
        gPasteData = nullptr;
        gPasteAction = 0;
    } else {
        ClearCutCopy();
    }
    // Runs after the transfer has been started, so that the desktop's icons are brought up to date
    // with the folder.
    RunFunction(ZORWM_UPDATE_SHORTCUT);
}

// Trash, 147, lies within the range 145 to 152, so only delete, 139, needs a test of its own. The
// test depends on these function numbers staying contiguous.
bool IsTransfer(int f) {
    return f == ZORWM_DELETE_ICON ||
           (f >= ZORWM_ICON_SEND_TO_HOME && f <= ZORWM_ICON_SEND_TO_FOLDER);
}

}  // namespace

// The saved index refers to the items of gIconMenu. Dropping it here keeps PrepareTrashLabel from
// writing this menu's old label into a later menu. It works only while gIconMenu still points to
// the menu being destroyed.
IconMenu::~IconMenu() {
    if (gIconMenu == this) {
        gSavedTrashItemLabel = nullptr;
        gSavedTrashItemIndex = -1;
    }
}

// For the trash icon, functions that would open, send or copy it are off, and the two emptying
// ones depend on its content. For other icons only the presence of the helper programs counts.
bool IconMenu::IsFunctionEnabled(int function, int index) const {
    if (icon && icon == gTrashIcon) {
        switch (function) {
            case kMenuItemSubmenu:
            case ZORWM_ICON_OPEN_WITH:
            case ZORWM_ICON_SEND_TO_EMAIL:
            case ZORWM_ICON_SEND_TO_HOME:
            case ZORWM_ICON_SEND_TO_MYDOC:
            case ZORWM_ICON_SEND_TO_STARTMENU:
            case ZORWM_ICON_SEND_TO_AUTOSTART:
            case ZORWM_ICON_SEND_TO_TOOLBAR:
            case ZORWM_ICON_SEND_TO_FLOPPY:
            case ZORWM_ICON_SEND_TO_FOLDER:
            case ZORWM_ICON_CUT:
            case ZORWM_ICON_COPY:
                return false;
            case ZORWM_DELETE_ICON:
            case ZORWM_ICON_SEND_TO_TRASH:
                return !ZorTrash::isEmpty();
            default:
                return true;
        }
    }
    if (function == ZORWM_ICON_OPEN_WITH) return gHaveOpen;
    if (function == ZORWM_ICON_SEND_TO_EMAIL) return gHaveFops;
    (void)index;
    return true;
}

// Works in both directions: for the trash icon it puts the "Clean" label in, for another icon or
// none it puts the saved label back. It is therefore to be called for each icon the menu opens on,
// not only for the trash.
void IconMenu::PrepareTrashLabel(Icon* on) {
    if (on != gTrashIcon || !on) {
        if (gSavedTrashItemLabel) {
            // The index is checked against the present item count, so a menu with fewer items is
            // not written past its end.
            if (gSavedTrashItemIndex >= 0 && gSavedTrashItemIndex < itemCount)
                items[gSavedTrashItemIndex].label = gSavedTrashItemLabel;
            gSavedTrashItemLabel = nullptr;
            gSavedTrashItemIndex = -1;
        }
        return;
    }
    for (int i = 0; i < itemCount; ++i) {
        if (items[i].function != ZORWM_DELETE_ICON && items[i].function != ZORWM_ICON_SEND_TO_TRASH)
            continue;
        const char* clean = GetZorWMMessage(26, "Clean");
        // Saves only a label that is not already the replacement, and only when none is saved.
        // Otherwise a second call for the trash icon would store "Clean" as the original, and the
        // real label could not come back.
        if (items[i].label != clean && std::strcmp(items[i].label, "Clean") != 0 &&
            !gSavedTrashItemLabel) {
            gSavedTrashItemLabel = items[i].label;
            gSavedTrashItemIndex = i;
        }
        items[i].label = clean;
        return;
    }
}

// Runs one function on the selected icons, or on the menu's own icon when none is selected. The
// index matters only for opening a submenu. The result is 1 for every number, also for one that
// ends in the error dialog.
int IconMenu::ExecFunction(int function, int index) {
    // Shift is read before any work starts, so letting go of the key during a dialog or transfer
    // changes nothing.
    const bool shift = IsEitherKeyDown(XK_Shift_L, XK_Shift_R);
    SetRootCursor(kBusy);
    // Kept for the comparison at the end, which shows whether this call started a program that
    // reports its start-up.
    const pid_t launchedBefore = gLastLaunchPid;
    // The number is changed before the switch, so the transfer code sees a plain delete.
    if (function == ZORWM_ICON_SEND_TO_TRASH && shift) function = ZORWM_DELETE_ICON;
    switch (function) {
        case kMenuItemSubmenu:
            if (icon != gTrashIcon && index >= 0) OpenSubmenu(index);
            break;
        case ZORWM_EXEC_ICON:
        case ZORWM_ICON_OPEN_WITH:
        case ZORWM_ICON_SEND_TO_EMAIL:
        case ZORWM_ICON_PROPERTIES:
        case ZORWM_DELETE_ICON:
        case ZORWM_ICON_SEND_TO_HOME:
        case ZORWM_ICON_SEND_TO_MYDOC:
        case ZORWM_ICON_SEND_TO_TRASH:
        case ZORWM_ICON_SEND_TO_STARTMENU:
        case ZORWM_ICON_SEND_TO_AUTOSTART:
        case ZORWM_ICON_SEND_TO_TOOLBAR:
        case ZORWM_ICON_SEND_TO_FLOPPY:
        case ZORWM_ICON_SEND_TO_FOLDER: {
            // The targets are copied out because UnselectAll follows, after which the selection no
            // longer names them.
            std::vector<Icon*> targets;
            for (ListNode<Icon>* n = gSelectedIcons.head; n; n = n->next)
                if (n->item) targets.push_back(n->item);
            if (targets.empty() && icon) targets.push_back(icon);
            Icon::UnselectAll();
            if (targets.empty()) break;
            if (IsTransfer(function)) {
                TransferIcons(function, targets, shift, this);
                break;
            }
            std::vector<std::string> paths;
            for (Icon* t : targets)
                if (const char* p = PathOf(t)) paths.push_back(p);
            // For several icons one helper process gets all paths at once. Three targets of which
            // one has no file give one process with two paths. Opening leaves words empty, as does
            // a missing helper, and the loop below then takes the icons one by one.
            if (targets.size() >= 2 && !paths.empty()) {
                std::vector<std::string> words;
                if (function == ZORWM_ICON_PROPERTIES && gHaveProps)
                    words = {"ved-ururo", "--show"};
                else if (function == ZORWM_ICON_OPEN_WITH && gHaveOpen)
                    words = {"voz-araz", "--open"};
                else if (function == ZORWM_ICON_SEND_TO_EMAIL && gHaveFops)
                    words = {"rid-ivod", "--email"};
                if (!words.empty()) {
                    words.insert(words.end(), paths.begin(), paths.end());
                    LaunchWords(words, true);
                    break;
                }
            }
            for (Icon* t : targets) {
                const char* p = PathOf(t);
                if (function == ZORWM_EXEC_ICON)
                    Open(t);
                else if (function == ZORWM_ICON_PROPERTIES)
                    Properties(t);
                else if (function == ZORWM_ICON_OPEN_WITH && p)
                    LaunchWords({"voz-araz", "--open", p}, true);
                else if (function == ZORWM_ICON_SEND_TO_EMAIL && p)
                    LaunchWords({"rid-ivod", "--email", p}, true);
            }
            break;
        }
        case ZORWM_ICON_ITEM_CREATE:
            NewShortcut();
            break;
        case ZORWM_ICON_TXT_CREATE: {
            std::string path;
            if (NewFile(GetZorWMMessage(39, "NewFile"), ".txt", 0600, &path)) PlaceNewItem(path);
            break;
        }
        case ZORWM_ICON_SESSION_CREATE:
            NewSessionScript();
            break;
        case ZORWM_ICON_FOLDER_CREATE:
            NewFolder();
            break;
        case ZORWM_ICON_CUT:
        case ZORWM_ICON_COPY:
            CutOrCopy(function);
            break;
        case ZORWM_ICON_PASTE:
            Paste();
            break;
        case ZORWM_ICON_UP:
        case ZORWM_ICON_DOWN:
        case ZORWM_ICON_LEFT:
        case ZORWM_ICON_RIGHT:
            MoveSelection(function);
            break;
        case ZORWM_ICON_RENAME:
            Rename();
            break;
        default:
            LogMessage("cannot execute a specified function %d", function);
            ShowErrorDialog(GetZorWMMessage(42, "Not implemented yet"));
            break;
    }
    // If the pid was 4100 before and is 4211 now, the busy cursor stays for the new program's
    // start-up notification. If it is still 4100, nothing was launched and the arrow returns.
    if (gLastLaunchPid == launchedBefore || gLastLaunchPid <= 0) SetRootCursor(kArrow);
    return 1;
}
