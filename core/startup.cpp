// Start-up of the window manager: the fixed order from a bare process to the
// main loop. Later steps read what earlier ones set (the configuration needs
// the screen, the root objects need the configuration, the start-up
// programs need the root objects).
#include "core/startup.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/load_config.h"
#include "config/rc_restore_switch.h"
#include "config/rc_startup.h"
#include "config/restore_rc_file.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/child_reaper.h"
#include "core/command_line.h"
#include "core/event.h"
#include "core/exec_command.h"
#include "core/exit_wm.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/network_home.h"
#include "core/pending_start.h"
#include "core/restart.h"
#include "core/root_objects.h"
#include "core/screens.h"
#include "core/session_env.h"
#include "core/session_marker.h"
#include "core/session_resources.h"
#include "core/signals.h"
#include "core/timer.h"
#include "core/window_query.h"
#include "functions/function.h"
#include "functions/function_table.h"
#include "functions/modifier_masks.h"
#include "functions/shortcut_keys.h"
#include "services/clipboard_manager.h"
#include "services/screen_saver.h"
#include "services/xsettings_manager.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "zorcore.h"
#include "zordbus.h"

pid_t gExecOnlyPid = 0;

// Stands in while no dialog is installed: it logs the question and answers yes, so start-up goes
// on.
static bool AnswerWithDefault(const char* text) {
    LogMessage("%s", text);
    return true;
}
ConcurrentSessionQuestion gConcurrentSessionQuestion = AnswerWithDefault;

// Called from the timer queue that DarOdMain fills at its end. A gExecOnlyProgram replaces
// everything else; otherwise the configured commands go first and gExecProgram follows them.
void RunStartupPrograms() {
    gStartupFinished = true;
    if (gTimer) {
        // The pattern belongs to the queue; every equal entry goes.
        gTimer->ResetTimeout(new GlobalCallback(RunStartupPrograms));
    }
    if (gExecOnlyProgram) {
        gExecOnlyPid = ExecCommand(gExecOnlyProgram, nullptr, false, true);
        // With session type 5 the busy state is left as it is.
        if (gSessionType == 5) return;
        ClearBusyState();
        return;
    }
    RunStartupCommands();
    if (gExecProgram) ExecCommand(gExecProgram, nullptr, false, true);
    ClearBusyState();
}

// Compositing is possible only on a deep, not too large, local screen.
static void DecideCompositing() {
    // Must be set before ApplyPlatformLoad, which reads it for LowPerfIfRemote.
    gRemoteSession = isSessionRemote(gDisplayName, gDisplay);
    // Widened before multiplying so a huge desktop can't overflow an int. 1920x1080 gives 2073600
    // and stays under the limit below, while 2560x1440 gives 3686400 and does not.
    const long pixels = static_cast<long>(ZorDesktopWidth) * ZorDesktopHeight;
    if (gDepth > 16 && pixels <= 2772000 && !gNestedServer && !gRemoteSession) {
        gCompositeEnabled = false;  // enabled by the compositing code once it checks the server
    } else {
        LogMessage("Remote, nested or low resource session: composite desabled.");
        gCompositeEnabled = false;
    }
}

// Turns the values just read into the settings in force. The light platform is decided first
// because it overwrites speeds and sizes that the later checks look at.
static void ApplyPlatformLoad() {
    // These are substring tests, and the later one wins: a text with both words ends as false, and
    // null or any other text keeps the present flag. The remote test comes last, so it can turn
    // the light platform on even when LowPerf says false.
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
    gStartPanelViaDBus = StartPanelDBUS ? -1 : 0;
    // Sound without a chosen output falls back to ALSA; an output that was chosen is kept.
    if (EnableSound && !EnableAlsa && !EnableEsd && !EnableOss) EnableAlsa = true;
    std::fprintf(stderr, "Zor desktop width=%d height=%d after config reading\n", ZorDesktopWidth,
                 ZorDesktopHeight);
    // One bad value replaces both: with a width of 1920 and a height of 0, width, height and work
    // area all come from the screen.
    if (ZorDesktopWidth <= 0 || ZorDesktopHeight <= 0) {
        ZorDesktopWidth = static_cast<int>(gScreenRect.width);
        ZorDesktopHeight = static_cast<int>(gScreenRect.height);
        gWorkArea = gScreenRect;
    }
    // Only the upper end is limited: 300 becomes 250, and the 0 of a light platform passes
    // through.
    if (ThumbSize > 250) {
        LogMessage("Thumb  size %d exceeeds max=250\n", ThumbSize);
        ThumbSize = 250;
    }
    // The option can only switch compositing off; when it is set, the earlier decision stands.
    if (!UseComposite) gCompositeEnabled = false;
}

// A damaged configuration file is restored and the program starts again.
static void RepairAfterParseError() {
    RepairConfigAfterParseError();
    LogMessage("Auto-restart now");
    // The failure count travels with the restart, one higher than in this run, so repeated
    // failures add up.
    RestartWm(false, gFailureCount + 1, true);
}

// Relies on an earlier attempt to create the semaphore, which is what sets the answer of
// ConcurrentSessionFound. A refusal gives the session's resources back before the process ends
// with status 11.
static void AskConcurrentSession() {
    if (!ConcurrentSessionFound() || gExecOnlyProgram) return;
    const char* text = GetZorWMMessage(141, "The same user concurrent session! Continue anyway?");
    if (gConcurrentSessionQuestion(text)) return;
    ReleaseSessionResources();
    std::exit(11);
}

// The first matching word decides, so "none" wins over the others. An unset or unknown text
// changes nothing. For "last" or "prev" the stored baseKBLayout picks the function: nonzero runs
// 162, as "base" does, and zero runs 163, as "alt" does.
static void KeyboardLayoutAtStart() {
    const char* kb = KbAtStart ? KbAtStart : "";
    if (std::strstr(kb, "none")) return;
    if (std::strstr(kb, "alt"))
        ExecFunction(163);
    else if (std::strstr(kb, "base"))
        ExecFunction(162);
    else if (std::strstr(kb, "last") || std::strstr(kb, "prev"))
        ExecFunction(baseKBLayout ? 162 : 163);
}

// The two managers are independent of each other: each is skipped when one already runs on the
// display, and a failure of the first doesn't stop the second.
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
                    // It is all screens or none. If screen 2 fails, the managers of screens 0 and
                    // 1 are destroyed and the array pointer goes back to null, so no half-filled
                    // array remains.
                    for (int k = 0; k < s; ++k) XSettingsManagerDestroy(gXSettingsManagers[k]);
                    delete[] gXSettingsManagers;
                    gXSettingsManagers = nullptr;
                    LogMessage("xsettings manager can't be created for screen %d, disable all", s);
                    break;
                }
            }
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

// Only an answer above zero counts as yes, so 0 and a negative result are both printed as 0.
static void ReadPowerCapabilities() {
    int standby = dbus_UPower_CanStandby();
    int suspend = dbus_UPower_CanSuspend();
    int hibernate = dbus_UPower_CanHibernate();
    int stop = dbus_CKit_CanStop();
    int restart = dbus_CKit_CanRestart();
    std::fprintf(stderr,
                 "upower: standby=%d suspend=%d hibernate=%d, ckit: shutdown=%d reboot=%d\n",
                 standby > 0, suspend > 0, hibernate > 0, stop > 0, restart > 0);
}

int DarOdMain(int argc, char** argv) {
    GatherUserAndLocale();
    GatherSessionFacts();
    SetAskPassProgram();
    CheckCompanionPrograms();
    SetupShell();

    gArgc = argc;
    gArgv = argv;
    ParseArguments(argc, argv);
    // Has to follow ParseArguments, which settles whether this is an exec-only run.
    if (!gExecOnlyProgram) LookupHostName();
    ChooseDisplayName();

    SetDisplayEnv(gDisplayName);
    // HOME is set before ExportEnvironment, which resets the folder answers at its end, so that
    // later answers follow the new HOME.
    if (const char* home = GetZorDir(18)) SetEnvVar("HOME", home, true, true);
    ExportEnvironment();

    OpenDisplay();
    // The handlers only record a signal for the main loop, so an end asked
    // for while start-up still runs is carried out in order once it is done.
    InitChildReaper();
    InstallSignalHandlers();
    // Every atom is interned together before anything writes a property.
    InternAtoms();
    ClaimRootWindow();
    SetTerminalDefaults();
    ProbeExtensions();

    // Children started before the restart may have ended before the handlers above were in place,
    // so they are collected once by hand.
    if (gRestarted) ReapFinishedChildren();

    InitModifierMasks();
    BuildFunctionHash();
    AllocNamedColors();
    CreateGCs();
    CreateShortcutKeyLists();

    // Needed before the end of start-up, where the start-up programs are queued on it.
    if (!gTimer) gTimer = new Timer;

    DecideCompositing();

    CreateCursors();
    SetRootCursor(9);
    GetZorWMMessage(-1, "");
    InitLockerColors();
    if (!gExecOnlyProgram) gDmAvailable = SendCommandToDM(gDisplay, nullptr);

    // Without parsing there is no result that could justify replacing the configuration file.
    if (gNoParse) gRestoreRcOnError = false;
    bool configRead = ReadConfig(gRcFileName);
    ApplyPlatformLoad();
    // Only the default configuration is repaired; a file named through gRcFileName is left as the
    // user wrote it.
    if (!configRead && !gRcFileName && gRestoreRcOnError) RepairAfterParseError();

    gDesktop.CreateDummyWindow();
    // The root objects, then the windows already on the screen (after a
    // restart: those the old process gave back).
    InitWm();
    gRootObjectsReady = true;
    SetRootCursor(0);

    AskConcurrentSession();
    StartCifsHomeCheck();
    KeyboardLayoutAtStart();
    StartSelectionManagers();
    ReadPowerCapabilities();

    // Function 134 runs only when both names are known and differ; a missing or empty name on
    // either side counts as no change.
    const char* saved = zorSessionGetSavedName();
    if (saved && *saved && gSessionName && *gSessionName && std::strcmp(saved, gSessionName))
        ExecFunction(134);

    // Waits until the server has handled every request so far, so the programs started next find
    // the root window as it was set up here.
    XSync(gDisplay, False);
    if (gExecProgram || gExecOnlyProgram || gRcStartupCommands.count > 0)
        gTimer->SetTimeout(0, new GlobalCallback(RunStartupPrograms));
    else
        gStartupFinished = false;
    gFirstStart = false;

    const char* locked = std::getenv("DESKTOP_LOCKED");
    // Only the exact text "true" locks. A restart is left out because a variable that is still set
    // would lock the screen again each time.
    if (!gRestarted && locked && !std::strcmp(locked, "true")) {
        LogMessage("Lock screen: $DESKTOP_LOCKED is true, check AutoLoginLocked var-uv option");
        ExecFunction(9);
    }
    if (gExecOnlyProgram && gExecOnlyPid <= 0) {
        RequestExit();
        std::exit(2);
    }
    gEvent.MainLoop();
    return 0;
}
