// Start-up of the window manager: the fixed order from a bare process to the
// main loop. Later steps read what earlier ones set (the configuration needs
// the screen, the root objects need the configuration, the start-up
// programs need the root objects).
#include "app/startup.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/exit_wm.h"
#include "app/folder_checks.h"
#include "app/root_objects.h"
#include "app/session_resources.h"
#include "app/signals.h"
#include "app/startup_steps.h"
#include "config/autostart_items.h"
#include "config/decor_theme.h"
#include "config/first_start.h"
#include "config/folder_loaders.h"
#include "config/folder_menu.h"
#include "config/load_config.h"
#include "config/rc_restore_switch.h"
#include "config/rc_startup.h"
#include "config/restore_rc_file.h"
#include "config/set_variable.h"
#include "config/slot_fonts.h"
#include "config/taskbar_base_sizes.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/child_reaper.h"
#include "core/command_line.h"
#include "core/env_vars.h"
#include "core/event.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/inotify_watch.h"
#include "core/log.h"
#include "core/restart.h"
#include "core/screens.h"
#include "core/session_env.h"
#include "core/session_marker.h"
#include "core/timer.h"
#include "functions/function.h"
#include "functions/function_table.h"
#include "functions/modifier_masks.h"
#include "functions/shortcut_keys.h"
#include "services/clipboard_manager.h"
#include "services/keyboard_layout.h"
#include "services/ksm_server.h"
#include "services/network_home.h"
#include "services/power_capabilities.h"
#include "services/screen_saver.h"
#include "services/xsettings_fill.h"
#include "services/xsettings_manager.h"
#include "shell/desktop_folders.h"
#include "shell/desktop_refresh.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "widgets/composite_hints.h"
#include "widgets/confirm_dialog.h"
#include "widgets/imlib_context.h"
#include "widgets/preset_colors.h"
#include "widgets/text_wrap.h"
#include "widgets/xft_settings.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/window_query.h"
#include "zorcore.h"

pid_t gExecOnlyPid = 0;

// The end of the --execOnly program ends the session, however it was
// started (a program run through the shell is watched by the launcher).
static bool EndSessionAfterExecOnly(pid_t pid) {
    if (gExecOnlyPid <= 0 || pid != gExecOnlyPid) return false;
    if (gScreenSaver) gScreenSaver->StopDBusListener();
    SendFunctionToSelf("ZORWM_EXIT");
    return true;
}
static const bool kExecOnlyClaimed = AddChildClaimer(EndSessionAfterExecOnly, true);

// Yes, or the countdown's end, goes on.
static bool AskGoOn(const char* text) {
    return AskConfirmDialog(text, nullptr, nullptr, -1, 0) == 0;
}
ConcurrentSessionQuestion gConcurrentSessionQuestion = AskGoOn;

void RunStartupPrograms() {
    gStartupFinished = true;
    if (gTimer) {
        // The pattern belongs to the queue; every equal entry goes.
        gTimer->ResetTimeout(new GlobalCallback(RunStartupPrograms));
    }
    if (gExecOnlyProgram) {
        gExecOnlyPid = ExecCommand(gExecOnlyProgram, nullptr, false, true);
        if (gSessionType == 5) return;
        ClearBusyState();
        return;
    }
    RunStartupCommands();
    if (gExecProgram) {
        pid_t pid = ExecCommand(gExecProgram, nullptr, false, true);
        if (pid > 0) gLastLaunchPid = pid;
    }
    RunAutostartItems();
    ClearBusyState();
}

// The exposes of the windows start-up mapped, ahead of everything else
// queued: the first picture is drawn before anything slow runs.
static void DrawStartupExposes() {
    XSync(gDisplay, False);
    XEvent ev;
    while (XCheckTypedEvent(gDisplay, Expose, &ev)) gEvent.DispatchEvent(&ev);
    FlushTaskbarLayout();
    XFlush(gDisplay);
}

// Compositing is possible only on a deep, not too large, local screen.
static void DecideCompositing() {
    gRemoteSession = isSessionRemote(gDisplayName, gDisplay);
    const long pixels = static_cast<long>(ZorDesktopWidth) * ZorDesktopHeight;
    if (gDepth > 16 && pixels <= 2772000 && !gNestedServer && !gRemoteSession) {
        gCompositeEnabled = CheckCompositeExtensions();
    } else {
        LogMessage("Remote, nested or low resource session: composite desabled.");
        gCompositeEnabled = false;
    }
    if (!FindArgbVisual()) LogMessage("No TrueColor 32bit Visual in X server.");
}

static void ApplyPlatformLoad() {
    if (LowPerf && std::strstr(LowPerf, "true")) gLightPlatform = true;
    if (LowPerf && std::strstr(LowPerf, "false")) gLightPlatform = false;
    if (gRemoteSession && LowPerfIfRemote && std::strstr(LowPerfIfRemote, "true"))
        gLightPlatform = true;
    if (gLightPlatform) {
        // A small machine gets no animations, thumbnails or tooltips.
        gCompositeEnabled = false;
        GradMenuMapSpeed = GradTaskbarMotionSpeed = StartMenuMapSpeed = PagingSpeed = 0;
        DialogMapSpeed = SwitcherMapSpeed = PagerMapSpeed = ArrangeWindowSpeed = 0;
        GradWindowMapSpeed = ThumbSize = 0;
        TooltipMotionSpeed = 1;
        TooltipEnabled = false;
    }
    if (OneClickRun) StartMenuMapSpeed = PagerMapSpeed = GradWindowMapSpeed = 0;
}

// The configured taskbar sizes are the base the decoration theme and the
// taskbar's own resizing fall back to.
static void RememberConfiguredValues() {
    gBaseTaskbarHeight = TaskbarHeight;
    gBaseTaskbarButtonHeight = TaskbarButtonHeight;
    gBaseTaskbarButtonWidth = TaskbarButtonWidth;
    gStartPanelViaDBus = StartPanelDBUS ? -1 : 0;
    if (EnableSound && !EnableAlsa && !EnableEsd && !EnableOss) EnableAlsa = true;
}

// Thumbnails need the windows' contents off screen: the root's subwindows
// are redirected (the server still paints them itself).
static void SetUpThumbnails() {
    if (gCompositeEnabled) {
        if (ThumbSize > 250) {
            LogMessage("Thumb  size %d exceeeds max=250\n", ThumbSize);
            ThumbSize = 250;
        }
        if (ThumbSize) XCompositeRedirectSubwindows(gDisplay, gRoot, CompositeRedirectAutomatic);
    }
    if (!UseComposite) gCompositeEnabled = false;
}

// A damaged configuration file is restored and the program starts again.
static void RepairAfterParseError() {
    bool parseAgain = RepairConfigAfterParseError();
    LogMessage("Auto-restart now");
    RestartWm(!parseAgain, gFailureCount + 1, true);
}

// True when the question was asked (and the user went on).
static bool AskConcurrentSession() {
    if (!ConcurrentSessionFound() || gExecOnlyProgram) return false;
    const char* text = GetZorWMMessage(141, "The same user concurrent session! Continue anyway?");
    if (gConcurrentSessionQuestion(text)) {
        // Going on: the semaphore is this session's now, so that one left by
        // a crash goes at the end instead of asking at every later login.
        AdoptSessionSemaphore();
        return true;
    }
    ReleaseSessionResources();
    CloseDisplayAndFontconfig();
    std::exit(11);
}

static void KeyboardLayoutAtStart() {
    const char* kb = KbAtStart ? KbAtStart : "";
    if (std::strstr(kb, "none")) return;
    if (std::strstr(kb, "alt"))
        ExecFunction(ZORWM_ALT_KB);
    else if (std::strstr(kb, "base"))
        ExecFunction(ZORWM_BASE_KB);
    else if (std::strstr(kb, "last") || std::strstr(kb, "prev"))
        ExecFunction(baseKBLayout ? ZORWM_BASE_KB : ZORWM_ALT_KB);
}

static void StartSelectionManagers() {
    if (UseXSettings) {
        if (XSettingsManagerCheckRunning(gDisplay, gScreen)) {
            LogMessage("xsettings server already running");
        } else {
            gXSettingsManagers = new XSettingsManager*[gScreenCount]();
            for (int s = 0; s < gScreenCount; ++s) {
                gXSettingsManagers[s] = XSettingsManagerNew(
                    gDisplay, s, [](void*) {}, &gXSettingsTerminated);
                if (!gXSettingsManagers[s]) {
                    for (int k = 0; k < s; ++k) XSettingsManagerDestroy(gXSettingsManagers[k]);
                    delete[] gXSettingsManagers;
                    gXSettingsManagers = nullptr;
                    LogMessage("xsettings manager can't be created for screen %d, disable all", s);
                    break;
                }
            }
            UpdateXSettings();
        }
    }
    if (UseClipboardManager) {
        if (ClipboardManagerCheckRunning(gDisplay)) {
            LogMessage("Clipboard manager already running");
        } else {
            gClipboardManager =
                ClipboardManagerNew(gDisplay, &gClipboardManagerTerminated, UseClipboardManagerMAC);
            if (!gClipboardManager) LogMessage("Clipboard manager can't be created, disabled");
        }
    }
}

// The desktop icons' rows must hold two lines of the icon font.
static void FitIconCell() {
    XRectangle extent{};
    int lines = 0;
    char* wrapped = WrapText("YJIQ\nYJIQ", 6, DesktopIconSize + IconHorizontalSpacing, 0, 2, &lines,
                             &extent, 0, 0);
    if (!wrapped) return;
    std::free(wrapped);
    if (extent.height + 4 > IconVerticalSpacing) IconVerticalSpacing = extent.height + 4;
}

// What start-up held back until the desktop is drawn: the screen saver's
// session bus listener, whose connecting may start a bus and wait for it.
static void ConnectHeldServices() {
    ScreenSaver::HoldDBusListeners(false);
    if (gScreenSaver) gScreenSaver->StartDBusListener();
}

// The session saved by the user or at the last logout is restored, as the
// option or the login mode asks.
static void RestoreSessionAtStart() {
    if (!gKSMServer) return;
    const char* mode = LoginMode ? LoginMode : "";
    // The clients of a restored session find the bus up, as any client
    // dar-od starts.
    if (gRestoreOption || !std::strcmp(mode, "restorePreviousLogout") ||
        !std::strcmp(mode, "restoreSavedSession"))
        ConnectHeldServices();
    SetRootCursor(kBusyCursor);
    if (gRestoreOption) {
        gKSMServer->RestoreSession("saved by user");
    } else if (!std::strcmp(mode, "restorePreviousLogout")) {
        gKSMServer->RestoreSession("saved at previous logout");
    } else if (!std::strcmp(mode, "restoreSavedSession")) {
        gKSMServer->RestoreSession("saved by user");
    } else {
        if (std::strcmp(mode, "default")) SetVariable("LoginMode", "default");
        gKSMServer->ResetSessionName();
    }
    ClearBusyState();
}

int DarOdMain(int argc, char** argv) {
    GatherUserAndLocale();
    GatherSessionFacts();
    SetAskPassProgram();
    CheckCompanionPrograms();
    SetupShell();
    PrepareUserConfig();

    gArgc = argc;
    gArgv = argv;
    ParseArguments(argc, argv);
    if (!gExecOnlyProgram) LookupHostName();
    ChooseDisplayName();

    SetDisplayEnv(gDisplayName);
    if (const char* home = GetZorDir(ZOR_DIR_HOME)) SetEnvVar("HOME", home, true, true);
    ExportEnvironment();

    OpenDisplay();
    // Held until the desktop is drawn (see ConnectHeldServices).
    ScreenSaver::HoldDBusListeners(true);
    // The handlers only record a signal for the main loop, so an end asked
    // for while start-up still runs is carried out in order once it is done.
    InitChildReaper();
    InstallSignalHandlers();
    // Every atom is interned together before anything writes a property.
    InternAtoms();
    ClaimRootWindow();
    SetTerminalDefaults();
    ProbeExtensions();

    if (gRestarted) ReapFinishedChildren();

    InitModifierMasks();
    BuildFunctionHash();
    AllocNamedColors();
    CreateGCs();
    CreateShortcutKeyLists();

    if (!gTimer) gTimer = new Timer;

    DecideCompositing();

    CreateCursors();
    SetRootCursor(kBusyCursor);
    GetZorWMMessage(-1, "");
    InitImlibContext();
    InitLockerColors();
    if (!gExecOnlyProgram) gDmAvailable = SendCommandToDM(gDisplay, nullptr);

    if (gNoParse) gRestoreRcOnError = false;
    bool configRead = ReadConfig(gRcFileName);
    ApplyPlatformLoad();
    RememberConfiguredValues();
    SetAreasAtStart();
    SetUpThumbnails();
    if (!configRead && !gRcFileName && gRestoreRcOnError) RepairAfterParseError();

    if (PagerMultiDesktop)
        SetupDesktopFolders(2, PagingSize.first * PagingSize.second, true);
    else
        SetupDesktopFolders(1, 1, true);

    InitXftDefaults(gDisplay, gScreen, 120.0, 24.0, 200.0);
    double xftDpi = 0;
    if (GetXftResolution(&xftDpi) && xftDpi > 0 &&
        static_cast<int>(xftDpi) != static_cast<int>(gDpiX))
        gDpiX = gDpiY = xftDpi;
    SetDpiDefaults(24.0);
    NormalizeIconSettings();

    LoadStartMenu();
    LoadDesktopFolder();
    LoadToolbarFolder();
    gDecorTheme = LoadDecorThemeAtStart(DecorTheme);

    gDesktop.CreateDummyWindow();
    ClearXftSettings();
    if (!gUtf8Locale) UseXft = false;
    InitTraySizes();
    CreateFonts();
    FitIconCell();
    // The root objects, then the windows already on the screen (after a
    // restart: those the old process gave back).
    InitWm();
    gRootObjectsReady = true;
    SetRootCursor(kArrowCursor);

    const bool asked = AskConcurrentSession();
    StartInotifyWatches();
    // The folder was read before the question, and nothing watched it
    // while it was open: files made meanwhile get their icons now.
    if (asked) RefreshDesktopIcons(false);
    if (CheckDirDelay > 0)
        gTimer->SetTimeout(static_cast<uint64_t>(CheckDirDelay) * 1000,
                           new GlobalCallback(CheckFoldersTimer));
    StartCifsHomeCheck();
    KeyboardLayoutAtStart();
    RestoreSessionAtStart();
    StartSelectionManagers();
    // Answered from the main loop; the flags stay false until then.
    RefreshPowerCapabilities();
    gPagerOnTop = OnTopPager;

    const char* saved = zorSessionGetSavedName();
    if (saved && *saved && gSessionName && *gSessionName && std::strcmp(saved, gSessionName))
        ExecFunction(ZORWM_LINEUP_ICON);

    XSync(gDisplay, False);
    if (gAutostartItems || gExecProgram || gExecOnlyProgram || gRcStartupCommands.count > 0)
        gTimer->SetTimeout(0, new GlobalCallback(RunStartupPrograms));
    else
        gStartupFinished = false;
    gFirstStart = false;

    const char* locked = std::getenv("DESKTOP_LOCKED");
    if (!gRestarted && locked && !std::strcmp(locked, "true")) {
        LogMessage("Lock screen: $DESKTOP_LOCKED is true, check AutoLoginLocked var-uv option");
        ExecFunction(ZORWM_LOCK);
    }
    if (gExecOnlyProgram && gExecOnlyPid <= 0) {
        RequestExit();
        std::exit(2);
    }
    // What start-up mapped (the taskbar, the frames) is drawn before the
    // wallpaper is decoded; every request of other clients is served
    // after it, as before.
    DrawStartupExposes();
    // setxkbmap makes the server compile the keymap (it answers nobody
    // meanwhile): started once the desktop is drawn, while the wallpaper
    // is decoded.
    if (gKeyboardLayout) gKeyboardLayout->ApplyLayoutNames();
    ConnectHeldServices();
    gDesktop.FinishPendingWallPaper();
    // iceauth ran beside the drawing; no handler waits on it later.
    FinishAuthentication();
    // The lock handed over by a restart waits for the password here.
    RunHandedOverLock();
    gEvent.MainLoop();
    return 0;
}
