/*
 * Carries out setting changes while the window manager runs: a new value is checked, stored in its
 * global setting, and the objects built from the old value are rebuilt or redrawn. The functions
 * that take a value text answer 1 even when they refuse it or nothing changes. They delete and
 * replace shared global objects such as the switcher, the start menu, the screen saver and the
 * gradients, so a pointer to one of these must not be kept across a call. Reloaded font slots
 * arrive through a hook that is set at static initialisation.
 */
#include "functions/setting_changes.h"

#include "widgets/frame_button.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config/decor_theme.h"
#include "config/load_config.h"
#include "config/restore_rc_file.h"
#include "config/set_variable.h"
#include "config/slot_fonts.h"
#include "config/variables.h"
#include "core/atomic_file.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/inotify_watch.h"
#include "core/launch_helpers.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/shortcut_keys.h"
#include "functions/update_value.h"
#include "services/exit_dialog.h"
#include "services/screen_saver.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/miniature.h"
#include "shell/paging.h"
#include "shell/recreate_menus.h"
#include "shell/start_button.h"
#include "shell/start_menu.h"
#include "shell/switcher.h"
#include "shell/taskbar.h"
#include "shell/taskbar_rebuild.h"
#include "widgets/composite_hints.h"
#include "widgets/confirm_dialog.h"
#include "widgets/default_icons.h"
#include "widgets/font_slots.h"
#include "wm/desktop.h"
#include "wm/frame_look.h"
#include "wm/gradient.h"
#include "wm/lumo.h"
#include "wm/lumo_flags.h"
#include "wm/property_reader.h"
#include "zorcore/dirs.h"
#include "zorcore/files.h"

namespace {

// Null and the empty string count as equal, so clearing a setting that is already unset is no
// change.
bool Same(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// Ends a compositing manager started here: it runs in a session of its
// own, so the signal goes to its whole process group.
void EndCompositor() {
    // The test is for more than 1 because of the minus sign: kill(-1) would signal every process
    // the user may signal, and kill(0) our own process group.
    if (gCompositorPid > 1) kill(-gCompositorPid, SIGTERM);
    // Cleared in either case, so a second call sends no signal. The process is not waited for.
    gCompositorPid = 0;
}

// Both screen saver setters return early while this is true, because RenewScreenSaver would delete
// the object that holds the locker.
bool ScreenLocked() { return gScreenSaver && gScreenSaver->GetLocker(); }

void RenewScreenSaver() {
    // The old saver goes first and its pointer is cleared, so an unset or empty ScreenSaver ends
    // with no saver at all.
    delete gScreenSaver;
    gScreenSaver = nullptr;
    // The word "class" in the new expression is needed: the setting variable ScreenSaver hides the
    // class of the same name.
    if (ScreenSaver && *ScreenSaver)
        gScreenSaver = new class ScreenSaver(ScreenSaver, ScreenSaverDelay);
}

// The window whose keys are grabbed for a managed window's record.
Window KeysWindow(const Lumo* lumo) { return lumo == gRootLumo ? gRoot : lumo->client; }

// A font slot reloaded while running: what shows it is drawn or built again.
void RenewAfterFontReload(int slot) {
    // Slots without a case need no redraw here. The settings and fonts must already be the new
    // ones when this runs, since the redraws start at once.
    switch (slot) {
        case FONT_TITLE:
            gDesktop.RedrawFrames(true);
            break;
        case FONT_ICON:
            ExecFunction(ZORWM_UPDATE_SHORTCUT);  // the desktop icons are built again
            gDesktop.RedrawIcons();
            break;
        case FONT_TASKBAR:
            if (gTaskbar) {
                gDesktop.RedrawFrameButtons();
                gTaskbar->RedrawBackground(1);
                gTaskbar->FitClock();
            }
            break;
        case FONT_TASKBAR_BOLD:
            // Unlike the plain taskbar font, this one leaves the clock's size alone, and the frame
            // buttons are redrawn even without a taskbar.
            gDesktop.RedrawFrameButtons();
            if (gTaskbar) gTaskbar->RedrawBackground(1);
            break;
        case FONT_CTRL_MENU:
            RecreateMenus();
            break;
        case FONT_CASCADE_MENU:
            RenewStartMenuLook();
            break;
        case FONT_DIALOG:
            DropDialogs();
            break;
        default:
            break;
    }
}
// The comma expression sets the hook before main runs and then yields true; the constant exists
// only for that side effect.
[[maybe_unused]] const bool kFontReloadedHookSet = (gFontReloadedHook = RenewAfterFontReload, true);

}  // namespace

// Does nothing at all without a taskbar, the frame buttons included; RedrawEverything redraws
// those in both cases.
void RedrawTaskbarParts() {
    if (!gTaskbar) return;
    gDesktop.RedrawFrameButtons();
    gTaskbar->RedrawBackground(false);
    gTaskbar->FitClock();
}

// The clock is fitted before the bar is drawn, and the dialogs go last. Only the first block
// depends on a taskbar.
void RedrawEverything() {
    if (gTaskbar) {
        gTaskbar->FitClock();
        gTaskbar->RedrawBackground(false);
        gTaskbar->DrawTray(true);
        gTaskbar->DrawFrame(true);
    }
    gDesktop.RedrawFrameButtons();
    gDesktop.RedrawFrames(false);
    DropDialogs();
}

// Two tests tell whether a dialog is in use: the confirm and error dialogs are compared with
// gRunningDialog, the exit dialog is judged by the map state of its window.
void DropDialogs() {
    // A shared dialog whose loop runs stays until its question is answered.
    if (gConfirmDialog && gConfirmDialog != gRunningDialog) {
        delete gConfirmDialog;
        gConfirmDialog = nullptr;
    }
    // Deleting a dialog from inside its own loop would leave that loop working on freed memory,
    // hence the same test as above.
    if (gErrorDialog && gErrorDialog != gRunningDialog) {
        delete gErrorDialog;
        gErrorDialog = nullptr;
    }
    if (!gExitDialog) return;
    // One that is on the screen runs its own loop and stays until it ends.
    if (gDisplay && gExitDialog->window) {
        // The window may already be gone on the server. The trap catches the error this raises,
        // the query then returns 0, and the dialog is deleted below.
        XErrorTrap trap;
        XWindowAttributes a;
        if (XGetWindowAttributes(gDisplay, gExitDialog->window, &a) && a.map_state != IsUnmapped)
            return;
    }
    delete gExitDialog;
    gExitDialog = nullptr;
}

// With GradTitlebar off and just one of the two named, no pattern is touched and the frames are
// only redrawn.
void RenewTitleGradients(bool inactive, bool active) {
    if (GradTitlebar) {
        if (inactive) {
            // The colours are read from the global settings, so a caller has to store the new
            // colour before it asks for the pattern.
            delete gTitleGradientPattern;
            gTitleGradientPattern =
                CreateGradientPattern(TitlebarColor, TitlebarColor2, GradTitlebarColors);
        }
        if (active) {
            delete gTitleActiveGradientPattern;
            gTitleActiveGradientPattern = CreateGradientPattern(
                TitlebarActiveColor, TitlebarActiveColor2, GradTitlebarColors);
        }
    } else if (inactive && active) {
        delete gTitleGradientPattern;
        delete gTitleActiveGradientPattern;
        gTitleGradientPattern = gTitleActiveGradientPattern = nullptr;
    }
    gDesktop.RedrawFrames(true);
}

// The button lives in the root record's taskbarButton. Null means not shown, so repeated calls
// with the same value neither build a second button nor delete one twice.
void ChangeStartButtonShown(bool on) {
    if (!gTaskbar || !gRootLumo) return;
    if (!on) {
        delete gRootLumo->taskbarButton;
        gRootLumo->taskbarButton = nullptr;
    } else if (!gRootLumo->taskbarButton) {
        auto* button = new StartButton(gRootLumo, CalcStartButtonWidth(), true);
        gRootLumo->taskbarButton = button;
        button->Map();
    }
    ExecFunction(ZORWM_UPDATE_TOOLBAR);
}

void RenewStartMenuLook() {
    if (!gStartMenu) return;
    StartMenu* old = gStartMenu;
    old->Hide();
    // The global is null before the old menu is disposed of, so it never points at a freed menu,
    // and CreateStartMenu starts with an empty slot.
    gStartMenu = nullptr;
    DisposeMenu(old);
    CreateStartMenu();
}

int ChangeCompositor(const char* value) {
    const bool on = ReadBoolValue(value);
    if (on) {
        if (CompositeManager && *CompositeManager) {
            // A compositor started earlier would be out of reach once its
            // pid is replaced: end it before the next one starts.
            EndCompositor();
            gCompositorPid = ExecCommand(CompositeManager, nullptr, false, true);
            // A pid below 1 means that the start failed. It is stored as 0 so that EndCompositor
            // has nothing to signal later.
            if (gCompositorPid < 1) {
                LogMessage("Can't start '%s'", CompositeManager);
                gCompositorPid = 0;
                gCompositorRunning = false;
            } else {
                gCompositorRunning = true;
                ClearBusyState();
            }
        } else {
            gCompositorPid = 0;
            LogMessage("Can't start '%s'", CompositeManager ? CompositeManager : "");
            gCompositorRunning = false;
        }
    } else {
        // A compositor that was not started here has no pid in gCompositorPid, so it is left
        // running and only the flag below is cleared.
        if (gCompositorPid > 0) {
            EndCompositor();
            RefreshScreen();
        }
        gCompositorRunning = false;
    }
    // This keeps what was asked for, not the outcome: after a failed start UseComposite is true
    // while gCompositorRunning is false.
    UseComposite = on;
    return 1;
}

// Order matters here: what was built with the old look is taken down, the theme is replaced, the
// shared pictures are loaded, and only then are the taskbar and each window's frame redone. An
// empty or null value selects the built-in look.
int ChangeDecorTheme(const char* value) {
    // Both internal callers pass DecorTheme itself, which is released below.
    const std::string name = value ? value : "";
    HideAllMenus(true, false);
    // The server stays grabbed until the end of the function. A return added in between would
    // leave other clients blocked.
    GrabServer(gDisplay);
    const bool hadSwitcher = gSwitcher != nullptr;
    delete gSwitcher;
    gSwitcher = nullptr;

    // TakeDownTaskbar fills this record and PutUpTaskbar reads it back once the new look is in
    // place, so the two calls belong together.
    TaskbarKeep keep;
    TakeDownTaskbar(&keep);
    // The setting is emptied first and filled again only for a name, so DecorTheme and gDecorTheme
    // agree at the end.
    SetOwnedText(&DecorTheme, nullptr);
    if (gDecorTheme) {
        delete gDecorTheme;
        gDecorTheme = nullptr;
        ResetDecorSizes();
    }
    if (!name.empty()) {
        SetOwnedText(&DecorTheme, name.c_str());
        auto* theme = new class DecorTheme(name.c_str(), true);
        // The previous theme is already deleted here, so a theme that fails to load leaves the
        // built-in look and not the old theme.
        if (!theme->loaded) {
            delete theme;
            SetOwnedText(&DecorTheme, nullptr);
        } else {
            gDecorTheme = theme;
            theme->Apply();
        }
    }
    // The frame buttons' pictures come from the new look.
    FrameButton::Initialize();
    Lumo::Initialize(false);
    LoadDefaultIcons(true);
    PutUpTaskbar(&keep);

    std::vector<Window> clients;
    // The list ends at a null node or at a node without an item. The root record and windows
    // lacking a frame or a client have no shape to ask for.
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
        if (n->item != gRootLumo && n->item->frame && n->item->client)
            clients.push_back(n->item->client);
    // The clients' shapes are asked for in one go: the grab keeps them.
    const ShapeQueryBatch shapes(clients);
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
        Lumo* lumo = n->item;
        if (lumo == gRootLumo || !lumo->frame) continue;
        // A theme draws its own edge; the built-in look has the inner edge
        // that managing gives a bordered window other than a transient.
        if (gDecorTheme)
            lumo->ResetFlags(WF_BORDER_EDGE);
        else if (lumo->HasFlag(WF_BORDER) && !lumo->HasFlag(WF_TRANSIENT))
            lumo->SetFlags(WF_BORDER_EDGE);
        lumo->MapBorders();
        // The parts' pictures and the buttons' kinds of the new look.
        lumo->SetCornerImages(nullptr);  // at the corners of the new look
        lumo->SetTitleImages();
        lumo->SetSideImages();
        lumo->SetFrameFocusLook();
        for (int i = 0; i < 3; ++i) {
            if (!lumo->frameButtons[i]) continue;
            // Button 0 minimizes, 1 maximizes or restores, 2 closes. Button 1 shows "restore" only
            // for a window that is maximized and not minimized: with both state bits set it gets
            // FB_MAXIMIZE.
            const bool restore =
                i == 1 && (lumo->state & WS_MAXIMIZED) && !(lumo->state & WS_MINIMIZED);
            lumo->frameButtons[i]->SetKind(i == 0    ? FB_MINIMIZE
                                           : i == 2  ? FB_CLOSE
                                           : restore ? FB_RESTORE
                                                     : FB_MAXIMIZE);
        }
        {
            // The steps below reshape the frame more than once: it takes
            // the last shape only.
            FrameShapeBatch shapeOnce;
            lumo->InitShape(gDecorTheme == nullptr);
            lumo->SetFrameRect(lumo->frameRect, false, true);
            lumo->DrawTitle(true, false);
            lumo->ConfigureFrame(false);
        }
        RefreshTaskButton(lumo);
    }
    if (hadSwitcher) gSwitcher = new Switcher;
    UngrabServer(gDisplay);
    return 1;
}

// Rereads the key bindings: old grabs are released, the list is replaced, the file is parsed into
// the new list, and the keys are grabbed again on the root and on the managed windows.
int ReloadKeysFile(const char* path) {
    if (gSkipKeysReload) return 1;
    // Guards against a nested reload while the list is being replaced. Each later return has to
    // clear it, or no reload would ever run again.
    gSkipKeysReload = true;
    char standard[4096];
    const char* dir = GetZorDir(ZOR_DIR_CONFIG);
    std::snprintf(standard, sizeof standard, "%s/keyshortcutrc%s", dir ? dir : "",
                  gConfigSuffix ? gConfigSuffix : "");
    // Only the standard file is checked against the stored time; another path is reloaded on every
    // call.
    if (std::strcmp(path, standard) == 0) {
        struct stat st;
        if (stat(standard, &st) != 0) {
            // The missing file is not a reason to stop: parsing fails below and leads to the
            // attempt to restore it.
            gKeysFileTime = time(nullptr);
        } else {
            // Times are whole seconds and must be strictly later: with 1000 stored, a file of 1000
            // is skipped and one of 1001 is read.
            const bool later = st.st_mtime > gKeysFileTime;
            gKeysFileTime = st.st_mtime;
            if (!later) {
                gSkipKeysReload = false;
                return 1;
            }
        }
    }
    // This has to come before the delete, since the old list alone knows which keycodes and
    // modifiers were grabbed.
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
        if (gShortcutKeys) gShortcutKeys->UngrabKeys(KeysWindow(n->item));
    delete gShortcutKeys;
    gShortcutKeys = new ShortCutKeyList;
    // The binders called for key lines add to gShortcutKeys and ignore the line when it is null,
    // so the new list must be in place first.
    if (ParseRcFile(path) != 0) {
        LogMessage("Can't reload/parse %s.", path);
        // The result only chooses the log line. A restored file is not parsed again in this call,
        // and the bindings read so far stay in use.
        if (RestoreRcFile(path))
            LogMessage("File %s restored.", path);
        else
            LogMessage("Can't restore %s.", path);
    }
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next)
        gShortcutKeys->GrabKeys(KeysWindow(n->item));
    gSkipKeysReload = false;
    return 1;
}

bool DropIconPositions(const char* path) {
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting on a
    // special file. The file type is checked below on the open descriptor.
    int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    zorLockFile(fd, true, true);
    std::string text;
    bool ok = true;
    struct stat st;
    // Only a regular file of at most 4 << 20 = 4194304 bytes is read, since the whole text is held
    // in memory.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (4 << 20)) {
        ok = false;
    } else {
        char buf[8192];
        ssize_t got;
        while ((got = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(got));
        if (got < 0) ok = false;
    }
    if (ok) {
        std::string out;
        bool dropping = false, dropped = false;
        size_t pos = 0;
        // Each line is copied with its newline; a last line without one runs to the end of the
        // text. A section header decides for itself and the lines up to the next header, so "[A]
        // x=1 [IconPosition::b] y=2 [C] z=3", one item per line, keeps A with x and C with z.
        // Lines before the first header are kept.
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            size_t next = end == std::string::npos ? text.size() : end + 1;
            std::string line = text.substr(pos, next - pos);
            size_t b = line.find_first_not_of(" \t");
            if (b != std::string::npos && line[b] == '[') {
                dropping = line.find("IconPosition::") != std::string::npos;
                dropped = dropped || dropping;
            }
            if (!dropping) out += line;
            pos = next;
        }
        // A file without such a section is not rewritten. A failed write also makes the result
        // false.
        if (dropped) ok = WriteFileAtomically(path, out, 0644);
    }
    zorUnlockFile(fd);
    close(fd);
    return ok;
}

int ChangeDesktopIconSize(const char* value) {
    const int n = ReadNaturalValue(value);
    // The current size and sizes outside 16 to 256 are ignored without a message.
    if (n == DesktopIconSize || n < 16 || n > 256) return 1;
    DesktopIconSize = NormalizeIconSize(n, "DesktopIconSize");
    ExecFunction(ZORWM_FORCE_UPDATE_SHORTCUT);
    ExecFunction(ZORWM_ORDER_ICON);
    // The other pages' files matter only when PagerMultiDesktop is set; otherwise the two calls
    // above have done the work.
    if (!gPaging || !PagerMultiDesktop) return 1;
    // PageNumberAt counts from 0 and the directories from 1: for page index 2 the directory
    // Desktop3 is skipped, because the current page was ordered above.
    const int current = gPaging->PageNumberAt(nullptr) + 1;
    const char* home = GetZorDir(ZOR_DIR_HOME);
    for (int page = 1; page <= 16; ++page) {
        if (page == current) continue;
        char path[4096];
        std::snprintf(path, sizeof path, "%s/%s/%s%d/.directory", home ? home : "", "Desktops",
                      "Desktop", page);
        // The result is ignored: a page without a directory or a file simply fails to open.
        DropIconPositions(path);
    }
    return 1;
}

int ChangeThumbSize(const char* value) {
    const int n = ReadNaturalValue(value);
    if (n == ThumbSize) return 1;
    // The same limit as at the start: larger thumbnails are not made.
    if (n > 250) {
        LogMessage("Thumb  size %d exceeeds max=250\n", n);
        return 1;
    }
    // Stored before the loop because the Create calls below are given no size.
    ThumbSize = n;
    for (ListNode<Lumo>* node = gDesktop.windows.head; node && node->item; node = node->next) {
        Lumo* lumo = node->item;
        if (lumo == gRootLumo) continue;
        // The pictures of the old size go; the miniature takes the new
        // thumbnail when it next draws.
        if (lumo->miniature) {
            lumo->miniature->HidePreview();
            lumo->miniature->FreePicture();
            lumo->miniature->CreatePicture();
        }
        lumo->DestroyThumbnail();
        lumo->CreateThumbnail();
        // Size 0 stops here: the old thumbnail is gone and the window is not brought up.
        if (n == 0) continue;
        // Grabbed and released for each window in turn, so other clients get served between two
        // windows.
        GrabServer(gDisplay);
        {
            XErrorTrap trap;
            if (lumo->state & WS_MINIMIZED) {
                lumo->RestoreWindow(false, false, true);
            } else {
                lumo->ShowWindow(false);
                if (gDisplay && lumo->client) XAddToSaveSet(gDisplay, lumo->client);
            }
            if (ClickToFocus || FocusOnMap) lumo->SetFocus(true);
            // The sync must stay inside the trap's block: it brings in the errors of the requests
            // above while the trap still catches them.
            if (gDisplay) XSync(gDisplay, False);
        }
        UngrabServer(gDisplay);
    }
    if (gSwitcher) {
        delete gSwitcher;
        gSwitcher = new Switcher;
    }
    return 1;
}

int ChangeScreenSaver(const char* value) {
    // While the screen is locked the new value is dropped, not kept for later.
    if (ScreenLocked()) return 1;
    if (Same(ScreenSaver, value)) return 1;
    SetOwnedText(&ScreenSaver, value);
    gScreenSaverOwned = true;
    RenewScreenSaver();
    return 1;
}

int ChangeScreenSaverDelay(const char* value) {
    if (ScreenLocked()) return 1;
    const int n = ReadNaturalValue(value);
    if (n == ScreenSaverDelay) return 1;
    // RenewScreenSaver reads the delay from the global, so the value is stored first.
    ScreenSaverDelay = n;
    RenewScreenSaver();
    return 1;
}
