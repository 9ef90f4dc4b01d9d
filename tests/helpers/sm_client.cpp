// A small XSMP client for the session tests. It registers with the session
// manager named by SESSION_MANAGER, sets the properties its options give,
// answers the manager as told and writes one line per message it received
// to the log file, so that a test can follow the protocol.
//
//   sm_client --log FILE [--id PREVIOUS] [--program P] [--restart WORD]...
//             [--discard WORD]... [--user U] [--hint N] [--program-list]
//             [--program-twice P2] [--phase2] [--interact] [--cancel]
//             [--silent] [--request-shutdown] [--fast] [--window GEOMETRY]
//             [--restart-self] [--interact-always] [--request-local-save]
//             [--discard-later] [--ignore-die]
// --discard-later sets the discard command only after the first save, so
// that the answer to the registration's save runs none. --silent answers
// neither a save nor Die; --ignore-die answers the saves but not Die.
//   sm_client --legacy WORD... [--silent] --log FILE
// --legacy makes no XSMP connection: it maps a window whose WM_COMMAND holds
// the words and whose WM_PROTOCOLS hold WM_SAVE_YOURSELF, logs the message
// and (unless --silent) answers it by writing WM_COMMAND again.
// --restart-self makes the restart command this program with its options
// and "--id <its identifier>", as a session-aware program does.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

FILE* gLog = nullptr;
// main sets these switches while parsing, before the connection opens; the callbacks only read
// them.
bool gPhase2 = false, gInteract = false, gInteractAlways = false, gCancel = false, gSilent = false;
bool gIgnoreDie = false;
int gSaves = 0;
bool gDiscardLater = false;
// The discard property held back by --discard-later, null without it. OnSaveYourself sends it.
SmProp* gLaterDiscard = nullptr;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Does nothing until main has set gLog. Each line is flushed at once, so a test can read it while
// the client runs or after it is killed.
void Log(const char* format, ...) {
    if (!gLog) return;
    va_list ap;
    va_start(ap, format);
    vfprintf(gLog, format, ap);
    va_end(ap);
    fputc('\n', gLog);
    fflush(gLog);
}

// Runs when the manager grants the interaction that OnSaveYourself asked for. The second argument
// of SmcInteractDone asks to cancel the shutdown; in that case no save-done message follows.
void OnInteract(SmcConn conn, SmPointer) {
    Log("interact");
    SmcInteractDone(conn, gCancel ? True : False);
    if (!gCancel) SmcSaveYourselfDone(conn, True);
}

// Runs when the manager lets phase 2 begin, and sends the save-done message that OnSaveYourself
// left out.
void OnPhase2(SmcConn conn, SmPointer) {
    Log("phase2");
    SmcSaveYourselfDone(conn, True);
}

// Answers a save in one of three ways: through an interaction, through phase 2, or directly.
// Interaction is tried first, so with both switches a granted request leads to OnInteract and
// phase 2 is not asked for.
void OnSaveYourself(SmcConn conn, SmPointer, int saveType, Bool shutdown, int style, Bool fast) {
    ++gSaves;
    Log("save type=%d shutdown=%d style=%d fast=%d", saveType, shutdown, style, fast);
    if (gSilent) return;
    // --interact respects the style the manager allows, while --interact-always asks whatever the
    // style is.
    if ((gInteract && style == SmInteractStyleAny) || gInteractAlways) {
        // Returning leaves the save open until OnInteract finishes it. If the request could not be
        // made, the code falls through to the next way of answering.
        if (SmcInteractRequest(conn, SmDialogNormal, OnInteract, nullptr)) return;
    }
    if (gPhase2 && SmcRequestSaveYourselfPhase2(conn, OnPhase2, nullptr)) return;
    SmcSaveYourselfDone(conn, True);
    // Reached only when the save was answered directly. The count limits it to the first save, and
    // sending it after the done message keeps the command out of that save.
    if (gLaterDiscard && gSaves == 1) SmcSetProperties(conn, 1, &gLaterDiscard);
}

// When Die is ignored the connection stays open and main's loop goes on, so a test can see how the
// manager treats a client that will not leave.
void OnDie(SmcConn conn, SmPointer) {
    Log("die");
    if (gSilent || gIgnoreDie) return;
    SmcCloseConnection(conn, 0, nullptr);
    exit(0);
}

void OnComplete(SmcConn, SmPointer) { Log("complete"); }
void OnCancelled(SmcConn, SmPointer) { Log("cancelled"); }

// Builds a property with one value per word; single-value types simply pass one word. Nothing here
// is freed, so the result can be kept for later, as gLaterDiscard is. The name and type are not
// copied and must outlive it.
SmProp* ListProp(const char* name, const char* type, const std::vector<std::string>& words) {
    auto* p = new SmProp;
    p->name = const_cast<char*>(name);
    p->type = const_cast<char*>(type);
    p->num_vals = static_cast<int>(words.size());
    p->vals = new SmPropValue[words.size() + 1];
    for (size_t i = 0; i < words.size(); ++i) {
        p->vals[i].length = static_cast<int>(words[i].size());
        // strdup stops at a null byte but the length comes from size(). A hint byte of 0 still
        // works: the length is 1 and the copy of the empty text is that one zero byte.
        p->vals[i].value = strdup(words[i].c_str());
    }
    return p;
}

// The older protocol: a window that asks for WM_SAVE_YOURSELF.
int RunLegacy(const std::vector<std::string>& words) {
    // Takes the display from DISPLAY. The 2 becomes the exit code, apart from the 3 for a refused
    // session connection.
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 2;
    Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 120, 80, 0, 0, 0);
    XClassHint ch{const_cast<char*>("legacy"), const_cast<char*>("Legacy")};
    XSetClassHint(dpy, win, &ch);
    XStoreName(dpy, win, "legacy client");
    std::string command;
    // WM_COMMAND ends each word with a null: the words a and bc become the 5 bytes a, 0, b, c, 0.
    // A "\0" literal would append nothing, hence the one-character string.
    for (const std::string& w : words) command += w + std::string(1, '\0');
    Atom save = XInternAtom(dpy, "WM_SAVE_YOURSELF", False);
    XSetWMProtocols(dpy, win, &save, 1);
    XChangeProperty(dpy, win, XA_WM_COMMAND, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(command.data()),
                    static_cast<int>(command.size()));
    XSelectInput(dpy, win, StructureNotifyMask);
    XMapWindow(dpy, win);
    XFlush(dpy);
    Log("window 0x%lx", win);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        // A protocol message carries its protocol atom in the first data field. Client messages
        // arrive without being selected in the event mask.
        if (ev.type == ClientMessage && static_cast<Atom>(ev.xclient.data.l[0]) == save) {
            Log("save yourself");
            // Writing the same words again still raises a PropertyNotify, and that is the reply
            // the manager waits for.
            if (!gSilent)
                XChangeProperty(dpy, win, XA_WM_COMMAND, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(command.data()),
                                static_cast<int>(command.size()));
            XFlush(dpy);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string log, previous, program, user, twice, geometry;
    std::vector<std::string> restart, discard;
    int hint = -1;
    bool programList = false, requestShutdown = false, requestLocal = false, fast = false,
         restartSelf = false;
    // self collects this command line without --id and its value, for --restart-self to use.
    std::vector<std::string> self = {argv[0]}, legacy;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Skipped before self is filled, so repeated restarts do not pile up old identifiers.
        if (a == "--id") {
            previous = i + 1 < argc ? argv[++i] : "";
            continue;
        }
        self.push_back(a);
        // Moves i on to the option's value, or gives an empty string at the end of the line.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--log")
            log = next();
        else if (a == "--restart-self")
            restartSelf = true;
        else if (a == "--program")
            program = next();
        else if (a == "--program-twice")
            twice = next();
        else if (a == "--program-list")
            programList = true;
        else if (a == "--restart")
            restart.push_back(next());
        else if (a == "--discard")
            discard.push_back(next());
        else if (a == "--discard-later")
            gDiscardLater = true;
        else if (a == "--user")
            user = next();
        else if (a == "--hint")
            hint = atoi(next().c_str());
        else if (a == "--phase2")
            gPhase2 = true;
        else if (a == "--interact")
            gInteract = true;
        else if (a == "--cancel")
            gCancel = true;
        else if (a == "--silent")
            gSilent = true;
        else if (a == "--ignore-die")
            gIgnoreDie = true;
        else if (a == "--request-shutdown")
            requestShutdown = true;
        else if (a == "--fast")
            fast = true;
        else if (a == "--window")
            geometry = next();
        else if (a == "--interact-always")
            gInteractAlways = true;
        else if (a == "--request-local-save")
            requestLocal = true;
        else if (a == "--legacy") {
            // Takes every remaining argument as a word and stops parsing, so --log and --silent
            // have an effect only when they come before --legacy.
            legacy.assign(argv + i + 1, argv + argc);
            break;
        }
        // If next() moved i, argv[i] is now the value and must follow its option into self. For
        // "--user bob" the last entry is --user and argv[i] is bob, so bob is added; for a plain
        // switch both are equal and nothing is.
        if (self.size() > 0 && self.back() != argv[i]) self.push_back(argv[i]);
    }
    // Append mode keeps the lines of earlier runs when a restarted client uses the same file.
    gLog = log.empty() ? stdout : fopen(log.c_str(), "a");
    if (!legacy.empty()) return RunLegacy(legacy);
    SmcCallbacks cb{};
    cb.save_yourself.callback = OnSaveYourself;
    cb.die.callback = OnDie;
    cb.save_complete.callback = OnComplete;
    cb.shutdown_cancelled.callback = OnCancelled;
    char error[256] = "";
    char* id = nullptr;
    // The null network list makes SMlib read SESSION_MANAGER. A null previous identifier registers
    // a new client, and id receives the one the manager assigned.
    SmcConn conn =
        SmcOpenConnection(nullptr, nullptr, 1, 0,
                          SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                              SmcShutdownCancelledProcMask,
                          &cb, previous.empty() ? nullptr : const_cast<char*>(previous.c_str()),
                          &id, sizeof error, error);
    if (!conn) {
        Log("refused %s", error);
        return 3;
    }
    std::vector<SmProp*> props;
    // --program-list sends the same single name under the list type, so a test can see how the
    // manager takes that type.
    if (!program.empty())
        props.push_back(ListProp(SmProgram, programList ? SmLISTofARRAY8 : SmARRAY8, {program}));
    // Must come after the connection is open, since the new identifier is known only then. It
    // replaces the words given with --restart.
    if (restartSelf) {
        restart = self;
        restart.push_back("--id");
        restart.push_back(id ? id : "");
    }
    if (!restart.empty()) props.push_back(ListProp(SmRestartCommand, SmLISTofARRAY8, restart));
    if (!discard.empty()) {
        SmProp* p = ListProp(SmDiscardCommand, SmLISTofARRAY8, discard);
        if (gDiscardLater)
            gLaterDiscard = p;
        else
            props.push_back(p);
    }
    if (!user.empty()) props.push_back(ListProp(SmUserID, SmARRAY8, {user}));
    // -1 means no hint was given, so 0 can still be sent as a real value.
    if (hint >= 0)
        props.push_back(ListProp(SmRestartStyleHint, SmCARD8, {std::string(1, char(hint))}));
    if (!props.empty()) SmcSetProperties(conn, static_cast<int>(props.size()), props.data());
    // A second request for the same property name, after the first was sent, lets a test check
    // which value the manager keeps.
    if (!twice.empty()) {
        SmProp* p = ListProp(SmProgram, SmARRAY8, {twice});
        SmcSetProperties(conn, 1, &p);
    }
    Log("registered %s", id ? id : "");

    Display* dpy = nullptr;
    if (!geometry.empty() && (dpy = XOpenDisplay(nullptr))) {
        int x = 0, y = 0;
        unsigned w = 100, h = 100;
        // XParseGeometry writes only the parts it finds, so the defaults fill the rest: "300x200"
        // stays at 0,0 and "+5+6" stays 100 by 100.
        XParseGeometry(geometry.c_str(), &x, &y, &w, &h);
        Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, w, h, 0, 0, 0);
        XClassHint ch{const_cast<char*>("smclient"), const_cast<char*>("SmClient")};
        XSetClassHint(dpy, win, &ch);
        XStoreName(dpy, win, ("sm client " + std::string(id ? id : "")).c_str());
        Atom leader = XInternAtom(dpy, "WM_CLIENT_LEADER", False);
        Atom smId = XInternAtom(dpy, "SM_CLIENT_ID", False);
        // The window names itself as its leader and carries SM_CLIENT_ID, which is how a window
        // manager links a window to its session client.
        XChangeProperty(dpy, win, leader, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&win), 1);
        XChangeProperty(dpy, win, smId, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(id), static_cast<int>(strlen(id)));
        XSizeHints sh{};
        // Marks position and size as chosen by the user, which window managers commonly respect
        // over their own placement.
        sh.flags = USPosition | USSize;
        sh.x = x, sh.y = y, sh.width = static_cast<int>(w), sh.height = static_cast<int>(h);
        XSetWMNormalHints(dpy, win, &sh);
        XMapWindow(dpy, win);
        XFlush(dpy);
        Log("window 0x%lx", win);
    }
    // Asks for a save of this client alone: no shutdown and not global. The request below asks for
    // a global save with shutdown.
    if (requestLocal)
        SmcRequestSaveYourself(conn, SmSaveLocal, False, SmInteractStyleAny, False, False);
    if (requestShutdown)
        SmcRequestSaveYourself(conn, SmSaveBoth, True, SmInteractStyleAny, fast ? True : False,
                               True);

    IceConn ice = SmcGetIceConnection(conn);
    int fd = IceConnectionNumber(ice);
    for (;;) {
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(fd, &rd);
        // Without --window there is no X connection, and -1 keeps it out of the set and the
        // maximum.
        int xfd = dpy ? ConnectionNumber(dpy) : -1;
        if (xfd >= 0) FD_SET(xfd, &rd);
        if (select((xfd > fd ? xfd : fd) + 1, &rd, nullptr, nullptr, nullptr) < 0) continue;
        if (dpy) {
            // Empties the X queue, so that unread events do not keep select returning.
            while (XPending(dpy)) {
                XEvent ev;
                XNextEvent(dpy, &ev);
            }
        }
        if (FD_ISSET(fd, &rd)) {
            Bool replyReady = False;
            // The session callbacks run inside this call, so OnDie can end the process from here.
            // An I/O error means the manager closed the connection.
            if (IceProcessMessages(ice, nullptr, &replyReady) == IceProcessMessagesIOError) {
                Log("closed");
                return 0;
            }
        }
    }
}
