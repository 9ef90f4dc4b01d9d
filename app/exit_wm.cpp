#include "app/exit_wm.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/session_resources.h"
#include "app/startup.h"
#include "config/decor_theme.h"
#include "config/save_settings.h"
#include "config/slot_fonts.h"
#include "config/variables.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/launch_record.h"
#include "core/launch_script.h"
#include "core/log.h"
#include "core/session_marker.h"
#include "core/spawn.h"
#include "core/timer.h"
#include "functions/function.h"
#include "functions/remote_command.h"
#include "services/keyboard_layout.h"
#include "services/screen_saver.h"
#include "services/session.h"
#include "services/sound.h"
#include "shell/accessory.h"
#include "shell/indicator.h"
#include "shell/paging.h"
#include "shell/quick_launch.h"
#include "shell/taskbar.h"
#include "shell/wallpaper.h"
#include "widgets/frame_button.h"
#include "widgets/xft_settings.h"
#include "wm/desktop.h"
#include "wm/frame_look.h"
#include "wm/lumo.h"
#include "wm/window_gravity.h"
#include "zorcore/session.h"
#include "zordbus.h"

namespace {

// The layers below end the window manager through their hooks.
[[maybe_unused]] const bool kExitHooksSet = [] {
    gExitHooks.requestExit = RequestExit;
    gExitHooks.finish = FinishZorWM;
    gExitHooks.releaseSessionResources = ReleaseSessionResources;
    gExitHooks.closeDisplay = CloseDisplayAndFontconfig;
    return true;
}();

int PositiveModulo(int value, int size) {
    if (size <= 0) return value;
    int r = value % size;
    return r < 0 ? r + size : r;
}

// Where the client window's outer corner goes on the root: the reference
// point of its window gravity stays where the frame has it now (the frame's
// outer corner for NorthWest, the client's inside for Static), so that the
// next window manager puts its frame where this one was.
void ClientRootPosition(Lumo* lumo, int* x, int* y) {
    Window root;
    int fx = 0, fy = 0;
    unsigned fw, fh, frameBorder = 0, depth;
    if (!lumo->frame ||
        !XGetGeometry(gDisplay, lumo->frame, &root, &fx, &fy, &fw, &fh, &frameBorder, &depth)) {
        const Point o = gPaging ? gPaging->origin : Point{};
        fx = lumo->frameRect.x - o.x;
        fy = lumo->frameRect.y - o.y;
        frameBorder = 0;
    }
    const Point shift =
        FrameGravityShift(lumo, lumo->origBorderWidth, static_cast<int32_t>(frameBorder));
    *x = fx - shift.x;
    *y = fy - shift.y;
}

// Gives every client window back to the root window where its frame is (a
// window of another page at the same place on the visible one), with the
// border width it had before it was framed; then deletes the records.
void ReleaseClients() {
    GrabServer(gDisplay);
    // The reaper's own handler (SA_SIGINFO, SA_NOCLDSTOP) comes back after.
    struct sigaction reap {
    }, oldChld{};
    reap.sa_handler = ReapChildren;
    reap.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&reap.sa_mask);
    sigaction(SIGCHLD, &reap, &oldChld);
    int rootWidth =
        gRootLumo ? static_cast<int>(gRootLumo->frameRect.width) : DisplayWidth(gDisplay, gScreen);
    int rootHeight = gRootLumo ? static_cast<int>(gRootLumo->frameRect.height)
                               : DisplayHeight(gDisplay, gScreen);
    // A reparented window comes to the top: while locked it goes right
    // below the locker, so that nothing is shown unlocked on the way out.
    const Window locker = gScreenSaver ? gScreenSaver->GetLockerWindow() : 0;
    for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
        Lumo* lumo = n->item;
        if (lumo == gRootLumo || !lumo->client) continue;
        XWindowAttributes attr;
        if (!XGetWindowAttributes(gDisplay, lumo->client, &attr)) {
            lumo->SetClientLost(true, "FinishZorWM()");
            continue;
        }
        int x = 0, y = 0;
        ClientRootPosition(lumo, &x, &y);
        if (!lumo->mapped && !(lumo->state & 1)) {
            x = PositiveModulo(x, rootWidth);
            y = PositiveModulo(y, rootHeight);
        }
        XReparentWindow(gDisplay, lumo->client, gRoot, x, y);
        if (locker) {
            XWindowChanges below;
            below.sibling = locker;
            below.stack_mode = Below;
            XConfigureWindow(gDisplay, lumo->client, CWSibling | CWStackMode, &below);
        }
        XSetWindowBorderWidth(gDisplay, lumo->client, static_cast<unsigned>(lumo->origBorderWidth));
        XRemoveFromSaveSet(gDisplay, lumo->client);
    }
    XSync(gDisplay, False);
    while (gDesktop.windows.tail) {
        Lumo* lumo = gDesktop.windows.tail->item;
        gDesktop.windows.Unlink(gDesktop.windows.tail);
        if (lumo && lumo != gRootLumo) delete lumo;
    }
    UngrabServer(gDisplay);
    sigaction(SIGCHLD, &oldChld, nullptr);
}

// Deletes the root objects and services, clearing each global.
void DeleteRootObjects() {
    // Docked icons go back to their owners; started programs end.
    DeleteAllIndicators();
    if (gSession) {
        delete gSession;
        gSession = nullptr;
    }
    // The FIFO reader, the session-manager server, XSETTINGS and clipboard.
    ReleaseSessionResources();
    if (gScreenSaver) {
        delete gScreenSaver;
        gScreenSaver = nullptr;
    }
    if (gKeyboardLayout) {
        delete gKeyboardLayout;
        gKeyboardLayout = nullptr;
    }
    DeleteToolbarButtons(gTaskbar);
}

}  // namespace

std::string KillAtExitCommandFor(const char* command, long pid) {
    std::string text = command ? command : "";
    size_t p = text.find("%d");
    if (p != std::string::npos) text.replace(p, 2, std::to_string(pid));
    return text;
}

void RunShutdownCommand(const std::string& command) {
    if (command.empty()) return;
    if (command.rfind("dm:", 0) == 0) {
        SendCommandToDM(gDisplay, command.c_str() + 3);
    } else if (command == "ck:reboot" || command == "ck:halt") {
        char* error = command == "ck:reboot" ? dbus_CKit_Restart() : dbus_CKit_Stop();
        if (error) {
            LogMessage("%s: %s", command.c_str(), error);
            delete[] error;
        }
    } else {
        ExecCommand(command.c_str(), nullptr, true, false);
    }
}

void CloseDisplayAndFontconfig() {
    FreeFonts();
    if (gDisplay) XCloseDisplay(gDisplay);
    gDisplay = nullptr;
    FinishFontconfig();
}

void FinishForExec() {
    FinishZorWM(true);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void RequestExit() {
    SetSessionMarker(false);
    if (gSession && gSession->RequestSave() == 1) return;
    FinishZorWM(false);
}

void FinishZorWM(bool restart) {
    // An exit or restart that a FIFO command asked for runs inside it.
    RestoreAllowRemoteCmd();
    // Remote commands forced on by a lock are not saved as the user's.
    if (gScreenSaver) gScreenSaver->RestoreUserRemoteCmd();
    SetSessionMarker(false);
    if (!restart) SaveSettings();
    PurgeLaunchRecords(0);

    if (!gRootObjectsReady || !gDisplay) {
        ReleaseSessionResources();
        CloseDisplayAndFontconfig();
        // Nothing else exists yet; an exit ends here too, since the caller
        // would go on with a closed display.
        if (restart) return;
        RemoveLaunchScripts();
        std::exit(0);
    }

    XSetErrorHandler(IgnoreXErrors);
    gDesktop.SaveIconPositions(true);
    gDesktop.DeleteIcons();
    EndAccessories();
    if (gPaging) {
        int speed = PagingSpeed;
        PagingSpeed = 0;
        gPaging->MoveTo(Point{0, 0}, false);
        PagingSpeed = speed;
    }
    if (gExecOnlyPid > 0) {
        // The program the session was started for still runs: its windows
        // stay as they are.
        ReleaseSessionResources();
    } else {
        ReleaseClients();
        DeleteRootObjects();
    }
    ReleaseWallPaper();
    FreeFonts();
    FrameButton::Release();
    FreeFrameLookImages();
    FreeDecorTheme();

    XSetInputFocus(gDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
    XUndefineCursor(gDisplay, gRoot);
    XClearWindow(gDisplay, gRoot);
    if (gTimer) {
        gTimer->ResetAllTimeouts();
        delete gTimer;
        gTimer = nullptr;
    }
    XSync(gDisplay, False);

    if (restart) {
        // The next process claims the root at once: let go of it now rather
        // than when the server gets round to the closed connection.
        XSelectInput(gDisplay, gRoot, NoEventMask);
        XSync(gDisplay, False);
        XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        return;
    }
    PlaySound(SystemExitSound, true);
    std::string command = gShutdownCommand;
    RunShutdownCommand(command);
    if (KillAtExitCmd && *KillAtExitCmd)
        SpawnShellLine(KillAtExitCommandFor(KillAtExitCmd, static_cast<long>(getpid())).c_str());
    CloseDisplayAndFontconfig();
    RemoveLaunchScripts();
    std::exit(0);
}
