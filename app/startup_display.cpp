// Start-up: opening and claiming the X display and probing its extensions.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "config/variables.h"
#include "core/command_line.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/session_marker.h"
#include "core/x_errors.h"
#include "zorcore.h"

// Connects to the server named by gDisplayName and fills the globals that describe its default
// screen. A failed connection or an unsupported locale ends the program with status 1, so the
// later steps use gDisplay without testing it for null.
void OpenDisplay() {
    gDisplay = XOpenDisplay(gDisplayName);
    if (!gDisplay) {
        const char* name = XDisplayName(gDisplayName);
        LogMessage("Can't open display %s", name ? name : "null");
        std::exit(1);
    }
    // Close-on-exec: a program started from here would otherwise inherit the X socket and hold the
    // connection open after this process has ended, and with it the claim on the root window.
    fcntl(ConnectionNumber(gDisplay), F_SETFD, FD_CLOEXEC);
    if (!XSupportsLocale()) {
        LogMessage("X does not support the locale");
        std::exit(1);
    }
    gAlsaUsable = isAlsaActive();
    if (!gAlsaUsable) LogMessage("Alsa is inactive, check /proc/asound");
    // In synchronous mode Xlib waits for the server after each request, so an error is reported at
    // the call that caused it, at the price of a round trip per call.
    if (gSynchronize) {
        XSynchronize(gDisplay, True);
        LogMessage("Synchronize mode");
    }
    if (!gExecOnlyProgram) gLightPlatform = lightPlatform();

    gScreenCount = ScreenCount(gDisplay);
    gScreen = DefaultScreen(gDisplay);
    gRoot = RootWindow(gDisplay, gScreen);
    gDepth = DefaultDepth(gDisplay, gScreen);
    gColormap = DefaultColormap(gDisplay, gScreen);
    gVisual = DefaultVisual(gDisplay, gScreen);
    const int width = DisplayWidth(gDisplay, gScreen);
    const int height = DisplayHeight(gDisplay, gScreen);
    // Screen, work area and desktop size all start as the whole X screen. ProbeExtensions may
    // narrow the desktop to the first Xinerama rectangle, and SetAreasAtStart derives the
    // remaining areas from that.
    gScreenRect = Rect{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    gWorkArea = gScreenRect;
    ZorDesktopWidth = width;
    ZorDesktopHeight = height;
    const int mmW = DisplayWidthMM(gDisplay, gScreen);
    const int mmH = DisplayHeightMM(gDisplay, gScreen);
    // 25.4 mm make an inch: 1920 pixels over 508 mm are 1920 / 20 = 96 dpi. A server that reports
    // no physical size gives 0; the division is then skipped and the earlier value stays.
    if (mmW > 0) gDpiX = width / (mmW / 25.4);
    if (mmH > 0) gDpiY = height / (mmH / 25.4);
    gAreaRightOfPrimary = Rect{};
    gAreaBelowPrimary = Rect{};
}

// The claim of the root window: only one client may select substructure
// redirection on it. The refusal is caught here so that what was set up
// for the session can be taken back before the program ends.
static bool gClaimRefused = false;
// Xlib calls this while XSync reads from the connection. It records only the refused root
// selection and drops other errors; returning lets the program go on, where Xlib's default handler
// would end it.
static int ClaimErrorHandler(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess && e->request_code == 2 /* ChangeWindowAttributes */)
        gClaimRefused = true;
    return 0;
}

// Asks for the property with any type. For a missing property the call still succeeds but sets the
// type to None, so presence needs both tests. Data may be allocated even for an empty value and is
// freed in either case.
static bool RootHasSessionProperty() {
    Atom prop = XInternAtom(gDisplay, "ZOR_SESSION", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool present = XGetWindowProperty(gDisplay, gRoot, prop, 0, 1, False, AnyPropertyType, &type,
                                      &format, &n, &after, &data) == Success &&
                   type != None;
    if (data) XFree(data);
    return present;
}

// Marks the session, then asks for substructure redirection on the root window and returns only
// when the server has granted it. Needs the display opened by OpenDisplay; a refusal undoes the
// marker and exits with status 1.
void ClaimRootWindow() {
    int op, ev, err;
    gHasXVorten = XQueryExtension(gDisplay, "XVORTEN", &op, &ev, &err);
    // Must be read before SetSessionMarker: afterwards our own marker would look like that of a
    // running window manager and would be left behind when the claim is refused.
    const bool markerWasThere = RootHasSessionProperty();
    SetSessionMarker(true);
    gNestedServer = isSessionNested(gDisplayName, gDisplay);

    XSetIOErrorHandler(WmXIOErrorHandler);
    long mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                EnterWindowMask | LeaveWindowMask | SubstructureNotifyMask |
                SubstructureRedirectMask | PropertyChangeMask;
    if (gNestedServer) mask |= StructureNotifyMask;
    // Errors of earlier requests are delivered to the previous handler here, before the claim's
    // handler takes over and would swallow them.
    XSync(gDisplay, False);
    gClaimRefused = false;
    auto previous = XSetErrorHandler(ClaimErrorHandler);
    XSelectInput(gDisplay, gRoot, mask);
    // XSelectInput only queues the request. The round trip makes sure that a refusal has arrived
    // before the flag is tested.
    XSync(gDisplay, False);
    // A restarted image may come before the server has closed the old one's
    // connection, and with it its claim: it is given a few seconds to go.
    for (int tries = 0; gClaimRefused && gRestarted && tries < 50; ++tries) {
        // A tenth of a second per try, so 50 tries wait about 5 seconds. A first start does not
        // enter the loop and fails at once.
        struct timespec pause = {0, 100 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        // Cleared before each new request, because the handler only ever sets it; a stale value
        // would make a granted claim look refused.
        gClaimRefused = false;
        XSelectInput(gDisplay, gRoot, mask);
        XSync(gDisplay, False);
    }
    XSetErrorHandler(previous);
    if (gClaimRefused) {
        LogMessage("Another window manager is already running on display %s", gDisplayName);
        // The running window manager's marker stays; only ours goes.
        if (!markerWasThere)
            XDeleteProperty(gDisplay, gRoot, XInternAtom(gDisplay, "ZOR_SESSION", False));
        ExclusiveSemaphore(false);
        XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        std::exit(1);
    }
    // Installed only once the claim is granted, so the refusal is handled above and not by the
    // handler for normal running.
    XSetErrorHandler(WmXErrorHandler);
}

// Fills only the setting that is still unset, so a configured exec command can stand beside a
// default hold command. The hold variant keeps the terminal open after the command has ended.
void SetTerminalDefaults() {
    if (TerminalExecCmd && TerminalHoldCmd) return;
    const char* exec;
    const char* hold;
    if (FindFileInPATH("did-azir")) {
        exec = "did-azir -e ";
        hold = "did-azir --noclose -e ";
    } else {
        exec = "xterm -e ";
        hold = "xterm -hold -e ";
        if (!FindFileInPATH("xterm")) LogMessage("Neither did-azir not xterm emulator found!");
    }
    // The defaults live as long as the program; a later assignment of the
    // setting simply replaces the pointer.
    static char execDefault[64], holdDefault[64];
    if (!TerminalExecCmd) {
        std::snprintf(execDefault, sizeof execDefault, "%s ", exec);
        TerminalExecCmd = execDefault;
    }
    if (!TerminalHoldCmd) {
        std::snprintf(holdDefault, sizeof holdDefault, "%s ", hold);
        TerminalHoldCmd = holdDefault;
    }
}

// Asks the server for SHAPE, RANDR and Xinerama and then settles the primary screen. The gHas
// flags are only ever cleared here. Needs gNestedServer from ClaimRootWindow and the sizes from
// OpenDisplay, which it refines.
void ProbeExtensions() {
    int err = 0;
    // The server assigns extension event numbers at run time, so the base is kept: an event is
    // recognised by its type being this base plus the extension's own offset.
    if (!XShapeQueryExtension(gDisplay, &gEvent.shapeEventBase, &err)) {
        LogMessage("No SHAPE support!");
        gHasShape = false;
    }
    int major = 0, minor = 0;
    if (!XRRQueryExtension(gDisplay, &gEvent.randrEventBase, &err)) {
        LogMessage("No RANDR support!");
        gHasRandr = false;
    } else {
        XRRQueryVersion(gDisplay, &major, &minor);
    }
    if (gHasRandr) {
        Rotation current = 0;
        XRRRotations(gDisplay, gScreen, &current);
        gRandrRotation = gPrevRandrRotation = current;
        XRRSelectInput(gDisplay, gRoot, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask);
        SetRRPrimary(gDisplay);
        double dx = 0, dy = 0;
        // The density of the primary output replaces the one OpenDisplay worked out for the whole
        // screen, each axis only when it is positive.
        if (GetRRPrimaryDPI(gDisplay, &dx, &dy)) {
            if (dx > 0) gDpiX = dx;
            if (dy > 0) gDpiY = dy;
        }
    }
    if (gNestedServer) {
        LogMessage("Xinerama is not used in nested session");
        gHasXinerama = false;
    } else {
        int xevent = 0, xerr = 0, xmajor = 0, xminor = 0;
        // The version is asked only when the extension exists; failure of either counts as no
        // Xinerama.
        if (!XineramaQueryExtension(gDisplay, &xevent, &xerr) ||
            !XineramaQueryVersion(gDisplay, &xmajor, &xminor)) {
            LogMessage("No Xinerama support!");
            gHasXinerama = false;
        } else {
            gEvent.xineramaEventBase = xevent;
        }
    }
    // Cleared first, so that a zero width or height below means that no primary screen was found.
    gAdjacentScreenRect = Rect{};
    gPrimaryScreenRect = Rect{};
    if (gHasXinerama && XineramaIsActive(gDisplay))
        gPrimaryScreenRect = GetFirstXineramaRect(&gAdjacentScreenRect);
    // With two 1920x1080 monitors side by side the X screen is 3840 wide; a first rectangle of
    // 1920x1080 then cuts the desktop to that size. Without a rectangle the full size from
    // OpenDisplay stays.
    if (gPrimaryScreenRect.width && gPrimaryScreenRect.height) {
        ZorDesktopWidth = static_cast<int>(gPrimaryScreenRect.width);
        ZorDesktopHeight = static_cast<int>(gPrimaryScreenRect.height);
        std::fprintf(stderr, "Zor desktop width=%d height=%d from xinerama\n", ZorDesktopWidth,
                     ZorDesktopHeight);
    }
}
