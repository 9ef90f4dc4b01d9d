// The save of windows that know only the ICCCM WM_SAVE_YOURSELF protocol:
// each gets the message, and its WM_COMMAND and WM_CLIENT_MACHINE are kept
// for the session file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "services/ksm_server.h"
#include "wm/desktop.h"
#include "wm/lumo.h"

namespace {

// Collects one window per application that has no session client id, asks those that support it to
// save, and then reads back their command and host. PerformLegacySessionSave drives this and
// blocks until the answers are in or about four seconds have passed. The results lie in two
// vectors of gKSMServer, legacyWindows and legacyRecords, matched by index, so both must grow and
// be cleared together. The error handler uses the same index to mark a window that failed.
XErrorHandler gPreviousHandler = nullptr;
Atom gAtoms[4] = {None, None, None, None};  // WM_SAVE_YOURSELF, WM_PROTOCOLS, leader, id

// Xlib's default handler would end the process when a window vanishes during the save. This one
// sets the window's record to 0 instead, and the final read skips it.
int LegacyErrorHandler(Display*, XErrorEvent* e) {
    if (!gKSMServer) return 0;
    std::vector<Window>& windows = gKSMServer->legacyWindows;
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i] == e->resourceid) gKSMServer->legacyRecords[i].protocolState = 0;
    return 0;
}

int IndexOf(const std::vector<Window>& windows, Window w) {
    for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i] == w) return static_cast<int>(i);
    return -1;
}

// Needs gAtoms filled in, as it compares with the first of them.
bool HasSaveYourself(Display* dpy, Window w) {
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(dpy, w, &protocols, &count)) {
        for (int i = 0; i < count; ++i)
            if (protocols[i] == gAtoms[0]) found = true;
        XFree(protocols);
    }
    return found;
}

}  // namespace

// Only a lone word is changed; a command with arguments stays as it is. The search is for a
// substring, so a path works too: /usr/lib/firefox/firefox-bin becomes firefox. A word holding
// both the seamonkey and icedove names becomes icedove.
void FoldBrowserWrapper(std::vector<std::string>* words) {
    if (words->size() != 1) return;
    const std::string& w = (*words)[0];
    auto has = [&](const char* s) { return w.find(s) != std::string::npos; };
    const char* name = nullptr;
    if (has("sunbird-bin"))
        name = "sunbird";
    else if (has("thunderbird-bin"))
        name = "thunderbird";
    else if (has("firefox-bin"))
        name = "firefox";
    else if (has("mozilla-bin"))
        name = "mozilla";
    else if (has("seamonkey-bin"))
        name = has("icedove-bin") ? "icedove" : "seamonkey";
    else if (has("icedove-bin"))
        name = "icedove";
    if (name) (*words)[0] = name;
}

bool ReadWmCommand(Display* dpy, Window w, std::vector<std::string>* out) {
    out->clear();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so up to 40000 bytes are read. A missing property still
    // returns Success but leaves data null, hence the second test.
    if (XGetWindowProperty(dpy, w, XA_WM_COMMAND, 0, 10000, False, XA_STRING, &type, &format,
                           &count, &after, &data) != Success ||
        !data) {
        return false;
    }
    if (type == XA_STRING && format == 8) {
        const char* p = reinterpret_cast<const char*>(data);
        size_t i = 0;
        while (i < count) {
            // The last word may lack its zero byte, so the scan is bounded by what is left. For
            // xterm, -e and vi, 12 bytes with their terminators, i goes 0, 6, 9 and stops at 12.
            size_t n = strnlen(p + i, count - i);
            out->emplace_back(p + i, n);
            i += n + 1;
        }
    }
    XFree(data);
    FoldBrowserWrapper(out);
    return !out->empty();
}

// An empty value counts as local. With the host name alpha.lan, both alpha and alpha.lan become
// localhost, while alpha.net is kept.
std::string LocalizeMachineName(const std::string& value, const char* hostName) {
    if (value.empty()) return "localhost";
    if (!hostName || !*hostName) return value;
    std::string host = hostName;
    std::string shortHost = host.substr(0, host.find('.'));
    if (value == host || value == shortHost) return "localhost";
    return value;
}

std::string ReadWmClientMachine(Display* dpy, Window w) {
    std::string value;
    XTextProperty tp{};
    if (XGetWMClientMachine(dpy, w, &tp) && tp.value) {
        if (tp.encoding == XA_STRING && tp.format == 8)
            value.assign(reinterpret_cast<const char*>(tp.value),
                         strnlen(reinterpret_cast<const char*>(tp.value), tp.nitems));
        XFree(tp.value);
    }
    // Zeroed and passed one byte short, so the name is terminated even when gethostname cuts it.
    char host[81] = {};
    if (gethostname(host, sizeof host - 1) != 0) return value.empty() ? "localhost" : value;
    return LocalizeMachineName(value, host);
}

void PerformLegacySessionSave() {
    KSMServer* s = gKSMServer;
    if (!s || !gDisplay) return;
    s->legacyWindows.clear();
    s->legacyRecords.clear();
    // The handler applies to the whole process and to both display connections, so each way out
    // below has to restore the previous one.
    gPreviousHandler = XSetErrorHandler(LegacyErrorHandler);
    if (gAtoms[0] == None) {
        char* names[] = {const_cast<char*>("WM_SAVE_YOURSELF"), const_cast<char*>("WM_PROTOCOLS"),
                         const_cast<char*>("WM_CLIENT_LEADER"), const_cast<char*>("SM_CLIENT_ID")};
        XInternAtoms(gDisplay, names, 4, False, gAtoms);
    }
    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next) {
        Lumo* l = n->item;
        if (!l || l == gRootLumo || !l->client) continue;
        // The leader stands for all windows of its application, so one with three windows is asked
        // once. Windows with a client id are left to the XSMP save.
        Window w = l->clientLeader ? l->clientLeader : l->client;
        if (IndexOf(s->legacyWindows, w) >= 0 || (l->smClientId && *l->smClientId)) continue;
        LegacyWindowRecord record;
        record.protocolState = HasSaveYourself(gDisplay, w) ? 2 : 1;
        XClassHint hint{};
        if (XGetClassHint(gDisplay, w, &hint)) {
            record.hasClass = true;
            if (hint.res_name) record.resName = hint.res_name;
            if (hint.res_class) record.resClass = hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        s->legacyWindows.push_back(w);
        s->legacyRecords.push_back(record);
    }
    // Brings in the errors of the requests above, so that failed windows are marked before the
    // messages go out.
    XSync(gDisplay, False);
    // A connection of its own gives the wait a separate event queue and event masks, leaving the
    // main connection's events untouched.
    Display* second = XOpenDisplay(DisplayString(gDisplay));
    if (!second) {
        XSetErrorHandler(gPreviousHandler);
        return;
    }
    Window root = DefaultRootWindow(second);
    XGrabKeyboard(second, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XGrabPointer(second, root, False, Button1MotionMask | Button2MotionMask | Button3MotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    int awaited = 0;
    for (size_t i = 0; i < s->legacyWindows.size(); ++i) {
        if (s->legacyRecords[i].protocolState != 2) continue;
        Window w = s->legacyWindows[i];
        // Selected before the message is sent, so that even an immediate answer is seen.
        XSelectInput(second, w, PropertyChangeMask | StructureNotifyMask);
        XClientMessageEvent ev{};
        ev.type = ClientMessage;
        ev.window = w;
        ev.message_type = gAtoms[1];
        ev.format = 32;
        ev.data.l[0] = static_cast<long>(gAtoms[0]);
        ev.data.l[1] = CurrentTime;
        XSendEvent(second, w, False, 0, reinterpret_cast<XEvent*>(&ev));
        ++awaited;
    }
    // While the main connection holds the server grab, the server does not process requests of the
    // second one, and the wait could only time out.
    if (gServerGrabCount > 0) {
        LogMessage(
            "PerformLegacySessionSave: X server is grabbed now! Ungrab forced now to continue "
            "session saving");
        UngrabServer(gDisplay);
        gServerGrabCount = 0;
    }
    XFlush(second);
    time_t start = time(nullptr);
    while (awaited > 0) {
        // Queued events are used up before select, which sees only the socket and not what Xlib
        // has already read from it.
        if (XPending(second)) {
            XEvent ev;
            XNextEvent(second, &ev);
            Window w = None;
            // An application answers by writing WM_COMMAND, even with the same value; a window
            // that is unmapped counts as answered too.
            if (ev.type == UnmapNotify)
                w = ev.xunmap.window;
            else if (ev.type == PropertyNotify && ev.xproperty.atom == XA_WM_COMMAND)
                w = ev.xproperty.window;
            int i = w ? IndexOf(s->legacyWindows, w) : -1;
            // State 1 means answered already or never asked, so another WM_COMMAND change does not
            // lower the count again.
            if (i >= 0 && s->legacyRecords[i].protocolState != 1) {
                --awaited;
                if (s->legacyRecords[i].protocolState != 0) s->legacyRecords[i].protocolState = 1;
            }
            continue;
        }
        long elapsedMs = static_cast<long>(time(nullptr) - start) * 1000;
        if (elapsedMs > 3999) break;
        fd_set rd;
        FD_ZERO(&rd);
        int fd = ConnectionNumber(second);
        FD_SET(fd, &rd);
        struct timeval tv {};
        // The wait shrinks with the time used: after one second elapsedMs is 1000, rest is 3000,
        // and select gets 3 s and 0 µs.
        long rest = 4000 - elapsedMs;
        tv.tv_sec = rest / 1000;
        tv.tv_usec = (rest % 1000) * 1000;
        select(fd + 1, &rd, nullptr, nullptr, &tv);
    }
    XAllowEvents(second, ReplayPointer, CurrentTime);
    XAllowEvents(second, ReplayKeyboard, CurrentTime);
    XSync(second, False);
    // Closing the connection also releases its keyboard and pointer grabs.
    XCloseDisplay(second);
    // Lets late errors reach LegacyErrorHandler before the previous handler returns.
    XSync(gDisplay, False);
    XSetErrorHandler(gPreviousHandler);
    for (size_t i = 0; i < s->legacyWindows.size(); ++i) {
        LegacyWindowRecord& r = s->legacyRecords[i];
        // Windows that never answered are still at 2 and are read as well, with whatever command
        // they had set before.
        if (r.protocolState == 0) continue;
        ReadWmCommand(gDisplay, s->legacyWindows[i], &r.command);
        r.clientMachine = ReadWmClientMachine(gDisplay, s->legacyWindows[i]);
    }
}
