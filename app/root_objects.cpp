// The three built-in menus and the root objects of the window manager in
// their fixed order.
#include "app/root_objects.h"
#include "shell/pager_background.h"
#include "shell/wallpaper_pager.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "config/named_menus.h"
#include "config/page_submenus.h"
#include "config/variables.h"
#include "core/command_line.h"
#include "core/command_prefix.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "functions/remote_command.h"
#include "services/keyboard_layout.h"
#include "services/ksm_server.h"
#include "services/screen_saver.h"
#include "services/session.h"
#include "services/sound.h"
#include "shell/desktop_icon.h"
#include "shell/menu_builders.h"
#include "shell/menu_icons.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/recreate_menus.h"
#include "shell/switcher.h"
#include "shell/taskbar.h"
#include "shell/window_links.h"
#include "widgets/colors.h"
#include "widgets/default_icons.h"
#include "widgets/deferred_picture.h"
#include "widgets/frame_button.h"
#include "widgets/pixmap_ops.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zorcore/messages.h"
#include "zorcore/paths.h"

namespace {

// PAGECUR[...] launches on the page shown when the program starts.
Point ShownPageOrigin() { return gPaging ? gPaging->origin : Point{0, 0}; }
const bool kLaunchesOnShownPage = (gLaunchPageOrigin = ShownPageOrigin, true);

// The three built-in menus: static chains, their labels from the message
// catalogue.
struct BuiltinItem {
    int message;
    const char* label;
    uint32_t function;
};

MenuItem* BuildChain(MenuItem* items, const BuiltinItem* table, int n) {
    static char kEmpty[] = "";
    for (int i = 0; i < n; ++i) {
        MenuItem& m = items[i];
        const char* text = table[i].message > 0 ? GetZorWMMessage(table[i].message, table[i].label)
                                                : table[i].label;
        m.name = const_cast<char*>(text ? text : table[i].label);
        m.icon = m.iconContext = m.exec = kEmpty;
        m.function = table[i].function;
        m.x = m.y = -1;
        m.next = i + 1 < n ? &items[i + 1] : nullptr;
        m.children = nullptr;
        m.flags = MI_STATIC;
        m.desktopFile = m.workDir = nullptr;
    }
    return items;
}

const BuiltinItem kCtrlItems[] = {{117, "Restore", 24},  {118, "Move", 30},     {119, "Resize", 31},
                                  {120, "Minimize", 22}, {121, "Maximize", 23}, {122, "Lower", 33},
                                  {0, "", 91},           {123, "Close", 34},    {124, "Kill", 35}};
const BuiltinItem kIconItems[] = {
    {125, "Execute", 136}, {126, "Delete", 147}, {0, "", 91}, {127, "Properties", 140}};
const BuiltinItem kDndItems[] = {
    {24, "Copy", 180}, {23, "Move", 181}, {0, "", 91}, {4, "Cancel", 183}};

MenuItem gCtrlChain[9];
MenuItem gIconChain[4];
MenuItem gDndChain[4];
bool gChainsBuilt = false;

void BuildBuiltinMenus() {
    if (!gChainsBuilt) {
        BuildChain(gCtrlChain, kCtrlItems, 9);
        BuildChain(gIconChain, kIconItems, 4);
        BuildChain(gDndChain, kDndItems, 4);
        gChainsBuilt = true;
    }
    if (!gCtrlMenuItems) gCtrlMenuItems = gCtrlChain;
    if (!gIconMenuItems) gIconMenuItems = gIconChain;
    if (!gDndMenuItems) gDndMenuItems = gDndChain;
}

bool SameRGB(const XColor& a, const XColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The screen saver named by ScreenSaver: "internal", or a program that
// exists.
void StartScreenSaverObject() {
    // The object of a lock handed over by a restart stays until the unlock.
    if (gScreenSaver) return;
    if (!ScreenSaver || !*ScreenSaver) return;
    if (std::strcmp(ScreenSaver, "internal") != 0) {
        char word[8192];
        std::snprintf(word, sizeof word, "%s", ScreenSaver);
        if (char* blank = std::strchr(word, ' ')) *blank = '\0';
        struct stat st;
        bool found = word[0] == '/' ? stat(word, &st) == 0 : FindFileInPATH(word);
        if (!found) {
            LogMessage("Can't find screen saver program %s", word);
            ScreenSaver = nullptr;
            return;
        }
    }
    gScreenSaver = new class ScreenSaver(ScreenSaver, ScreenSaverDelay);
}

// A restart or crash of a locked dar-od: the internal lock goes up again
// before the desktop is shown, whatever the saver settings say now. With
// another saver configured the object serves this lock only (no idle
// timer) and is replaced after the unlock.
void EngageHandedOverLock() {
    if (!LockHandOver()) return;
    LogMessage("the screen was locked before the restart: locking again");
    const bool internal = ScreenSaver && std::strcmp(ScreenSaver, "internal") == 0;
    if (!gScreenSaver)
        gScreenSaver = new class ScreenSaver("internal", internal ? ScreenSaverDelay : 0);
    gScreenSaver->EngageHandedOverLock();
}

void StartSessionManagement() {
    if (gExecOnlyProgram && *gExecOnlyProgram) UseSM = false;
    if (!UseSM) return;
    // Literals: never freed by the setting code, which frees only its own
    // copies.
    if (!RemoteExecCmd) RemoteExecCmd = const_cast<char*>("ssh");
    if (!LoginMode) LoginMode = const_cast<char*>("default");
    if (!ShutdownType) ShutdownType = const_cast<char*>("default");
    IceSetIOErrorHandler([](IceConn) {});
    gKSMServer = new KSMServer;
    if (gKSMServer->failed) {
        LogMessage("Failed to start session management server part");
        delete gKSMServer;
        gKSMServer = nullptr;
    }
    gSession = new Session(gClientIdOption);
    gSession->LoadStateFile();
    LogMessage("Session management started");
}

}  // namespace

void InitWm() {
    // The menus built here look their pictures up when first shown.
    DeferMenuIcons menuPicturesLater;
    const Window lastActive = ReadActiveWindow();
    BuildBuiltinMenus();
    LoadDefaultIcons(false);
    if (!gKeyboardLayout) gKeyboardLayout = new KeyboardLayout;

    Lumo::Initialize(true);
    BuildDpmsCallbacks();
    // Before anything is mapped or drawn, the wallpaper included.
    EngageHandedOverLock();

    if (GradTitlebar && ((SameRGB(TitlebarColor, TitlebarColor2) &&
                          SameRGB(TitlebarActiveColor, TitlebarActiveColor2)) ||
                         gDepth <= 8))
        GradTitlebar = false;
    if (gDepth <= 8) MenuTransparency = MenuTransparency2 = 0;

    // The taskbar and the pager follow every window from the first one on.
    SubscribeShellToWindows();
    if (!gRootLumo) {
        int rootPid = 0;
        GetWindowPid(gRoot, &rootPid);
        new Lumo(gRoot, rootPid);
    }
    {
        // The menus' SVG and PNG icons are decoded when a menu first shows
        // them: no loader runs for a picture not yet drawn.
        DeferScalablePictures later;
        CreateShellMenus();
    }
    // The queue of the animated pictures that the switcher shows.
    CreateSwitcherTimerQueue();
    if (UseTaskbar) CreateTaskbar();
    if (!gPaging) gPaging = new Paging(TopLeftPage, PagingSize);
    if (UsePager && !gPager) CreatePager(false);
    // The desktop, control and icon menus get their pages' submenus once
    // the pages are known.
    if (UsePager && gPager) {
        DeferScalablePictures later;
        AddPageSubmenus(-1);
        RecreateRootMenus();
        RecreateIconMenu();
    }
    gPagerWallpaperHook = SetPagerPageWallpapers;
    // Decoding and scaling the picture waits until the taskbar and the
    // frames are drawn.
    gDesktop.ShowWallPaperLater();

    gCompositorPid = 0;
    if (gCompositeEnabled && CompositeManager && *CompositeManager) {
        gCompositorPid = ExecCommand(CompositeManager, nullptr, false, true);
        if (gCompositorPid <= 0) {
            LogMessage("Can't start %s", CompositeManager);
            gCompositorPid = 0;
        }
    }
    StartScreenSaverObject();
    PlaySound(SystemStartSound, false);
    StartRemoteCommand();

    InternMotifHintsAtom();
    InitEwmh();
    SetSupportingWmCheck(gDesktop.focusHolder);

    if (UsePager && gPager && EmbeddedPager) gPager->Map();
    if (UseTaskbar && gTaskbar) {
        gTaskbarLayoutInProgress = true;
        gTaskbar->SetPosition(TaskbarPosition, 0);
    }
    StartSessionManagement();

    gDesktop.ManageExistingWindows();
    Icon::Initialize();
    gLaunchSelectionProvider = GetSelectedIconUris;
    gDesktop.CreateIcons(nullptr);
    gDesktop.RepositionIcons();
    gDesktop.StartAccessories();

    if (UseTaskbar && gTaskbar) {
        gTaskbar->Map();
        gTaskbarLayoutInProgress = false;
        gTaskbar->ArrangeButtons(true, true, true);
        UpdateWorkArea(true);
    }
    if (gKeyboardLayout && gKeyboardLayout->keyEventsOnAllWindows)
        SelectKeyEventsOnTree(gRoot, false);
    SetFocusWindow(gRoot, RevertToParent, CurrentTime, true);
    // After a restart the window that had the focus has it again.
    FocusActiveOfLastRun(lastActive);
    // What start-up mapped after the handed-over lock goes below it.
    if (gScreenSaver && gScreenSaver->GetLockerWindow()) {
        XRaiseWindow(gDisplay, gScreenSaver->GetLockerWindow());
        XFlush(gDisplay);
    }
}

void RunHandedOverLock() {
    if (!gScreenSaver || !gScreenSaver->RunHandedOverLock()) return;
    if (ScreenSaver && std::strcmp(ScreenSaver, "internal") == 0) return;
    delete gScreenSaver;
    gScreenSaver = nullptr;
    StartScreenSaverObject();
}
