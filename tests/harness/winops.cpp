/*
 * Drives a running window manager from the test's side: WinOpsTest starts it, sends it commands
 * through its FIFO, maps client windows, and reads frames, states and root properties back over
 * the connection x. StartWithFifo has to come before Send, since it sets the FIFO path.
 * ChildClient covers what needs a client with a process of its own; that process reports delete
 * requests through a temporary file which the test reads.
 */
#include "harness/winops.h"

#include <X11/Xatom.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "harness/fifo.h"
#include "harness/managed.h"
#include "harness/process.h"

namespace harness {

std::string ToString(const Box& b) {
    std::ostringstream s;
    // Gives the usual X geometry form, such as 200x150+50+50.
    s << b.width << "x" << b.height << "+" << b.x << "+" << b.y;
    return s.str();
}

void WinOpsTest::SetUp() {
    WmTest::SetUp();
    x = std::make_unique<XClient>(xvfb->display());
    ASSERT_TRUE(x->ok());
}

void WinOpsTest::TearDown() {
    // x is a connection to the server of the base fixture, so it is opened after the base's SetUp
    // and closed before its TearDown.
    x.reset();
    WmTest::TearDown();
}

void WinOpsTest::WaitKeymapApplied() { WmTest::WaitKeymapApplied(*x); }

void WinOpsTest::StartWithFifo(const std::vector<std::string>& settings, const Env& extraEnv) {
    // The settings must be in the file before StartWm; they are added behind its present text as
    // one more [Variables] section.
    if (!settings.empty()) {
        std::string rc = tree->system() + "/en.rar-orud";
        std::string text = ReadFile(rc) + "\n[Variables]\n";
        for (const std::string& s : settings) text += s + "\n";
        ASSERT_TRUE(WriteFile(rc, text));
    }
    StartWm({}, extraEnv);
    WaitKeymapApplied();
    fifo = FifoPath(*tree, xvfb->display());
    ASSERT_TRUE(WaitUntil([&] {
        struct stat st;
        // lstat and the type check keep a plain file or a link at that path from passing for the
        // FIFO.
        return lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    })) << "no FIFO\n"
        << wm->Log();
    // The FIFO is there before the windows already on the screen are
    // adopted; a frame-extents request is answered only by the main loop.
    Window probe = x->CreateWindow(0, 0, 10, 10, "probe", "probe", "probe");
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = probe;
    ev.xclient.message_type = x->atom("_NET_REQUEST_FRAME_EXTENTS");
    ev.xclient.format = 32;
    // The two substructure masks on the root window address the message to the client that manages
    // the screen, as EWMH asks for such requests.
    XSendEvent(x->dpy(), x->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    x->Sync();
    // EXPECT rather than ASSERT, so that the probe window is destroyed even without an answer.
    EXPECT_TRUE(x->WaitFor([&] {
        return x->GetCardinals(probe, "_NET_FRAME_EXTENTS").has_value();
    })) << "no answer to _NET_REQUEST_FRAME_EXTENTS\n"
        << wm->Log();
    XDestroyWindow(x->dpy(), probe);
    x->Sync();
}

void WinOpsTest::Send(const std::string& line) {
    ASSERT_TRUE(WriteFifo(fifo, line + "\n")) << fifo;
}

Window WinOpsTest::MapWindow(int px, int py, unsigned w, unsigned h, const char* name,
                             const SizeHints& hints, bool deleteProtocol) {
    Window win = x->CreateWindow(px, py, w, h, name, name, name);
    XSizeHints* sh = XAllocSizeHints();
    sh->flags = USPosition | USSize;
    sh->x = px;
    sh->y = py;
    sh->width = static_cast<int>(w);
    sh->height = static_cast<int>(h);
    // The hints come in pairs, and a value left at 0 gets one that does not limit: maxWidth 400
    // alone gives 400x32767.
    if (hints.maxWidth || hints.maxHeight) {
        sh->flags |= PMaxSize;
        sh->max_width = hints.maxWidth ? hints.maxWidth : 32767;
        sh->max_height = hints.maxHeight ? hints.maxHeight : 32767;
    }
    if (hints.incWidth || hints.incHeight) {
        sh->flags |= PResizeInc;
        // An increment of 1 leaves that direction free to take any size.
        sh->width_inc = hints.incWidth ? hints.incWidth : 1;
        sh->height_inc = hints.incHeight ? hints.incHeight : 1;
    }
    if (hints.baseWidth || hints.baseHeight) {
        sh->flags |= PBaseSize;
        sh->base_width = hints.baseWidth;
        sh->base_height = hints.baseHeight;
    }
    XSetWMNormalHints(x->dpy(), win, sh);
    XFree(sh);
    if (deleteProtocol) {
        Atom del = x->atom("WM_DELETE_WINDOW");
        XSetWMProtocols(x->dpy(), win, &del, 1);
    }
    // Hints and protocols are set before mapping, so that they are in place when the window
    // manager takes the window up.
    x->Map(win);
    EXPECT_TRUE(WaitFramed(win)) << name << " was not framed\n" << wm->Log();
    return win;
}

bool WinOpsTest::WaitFramed(Window w) {
    // Both are needed: a window can already be reparented while its frame is still unmapped.
    return x->WaitFor([&] { return FrameOf(w) != 0 && FrameMapped(w); });
}

Window WinOpsTest::FrameOf(Window client) {
    Window w = client;
    // Climbs until the parent is the root: client, inner window, frame, root gives the frame. A
    // client directly under the root has no frame and gives 0, as does a window that is gone. The
    // limit of 16 steps bounds the walk if the tree changes meanwhile.
    for (int i = 0; i < 16; ++i) {
        Window parent = x->Parent(w);
        if (!parent) return 0;
        if (parent == x->root()) return w == client ? 0 : w;
        w = parent;
    }
    return 0;
}

Box WinOpsTest::FrameBox(Window client) {
    Box b;
    Window f = FrameOf(client);
    unsigned w = 0, h = 0;
    // Without a frame, or when its geometry cannot be read, width and height keep the defaults of
    // Box.
    if (f && x->RootGeometry(f, &b.x, &b.y, &w, &h)) {
        b.width = static_cast<int>(w);
        b.height = static_cast<int>(h);
    }
    return b;
}

Box WinOpsTest::ClientBox(Window client) {
    Box b;
    unsigned w = 0, h = 0;
    if (x->RootGeometry(client, &b.x, &b.y, &w, &h)) {
        b.width = static_cast<int>(w);
        b.height = static_cast<int>(h);
    }
    return b;
}

bool WinOpsTest::FrameMapped(Window client) {
    Window f = FrameOf(client);
    XWindowAttributes a;
    // IsViewable means that the frame and its ancestors are mapped.
    return f && XGetWindowAttributes(x->dpy(), f, &a) && a.map_state == IsViewable;
}

Box WinOpsTest::WorkArea() {
    Box b;
    auto wa = x->GetCardinals(x->root(), "_NET_WORKAREA");
    // The property holds x, y, width and height for each desktop in turn; the first four values
    // are those of desktop 0.
    if (wa && wa->size() >= 4)
        b = Box{static_cast<int>((*wa)[0]), static_cast<int>((*wa)[1]), static_cast<int>((*wa)[2]),
                static_cast<int>((*wa)[3])};
    return b;
}

bool WinOpsTest::HasState(Window w, const char* atomName) {
    auto names = x->GetAtomNames(w, "_NET_WM_STATE");
    if (!names) return false;
    for (const std::string& n : *names)
        if (n == atomName) return true;
    return false;
}

long WinOpsTest::WmState(Window w) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    Atom wmState = x->atom("WM_STATE");
    // Asking for the type WM_STATE makes a property of another type come back with no items, which
    // counts as absent.
    if (XGetWindowProperty(x->dpy(), w, wmState, 0, 2, False, wmState, &type, &format, &n, &after,
                           &data) != Success ||
        !data || format != 32 || n < 1) {
        if (data) XFree(data);
        return -1;
    }
    // Xlib hands out format 32 data as an array of long, even where a long has 64 bits. ICCCM
    // states are 0 withdrawn, 1 normal and 3 iconic.
    long v = reinterpret_cast<long*>(data)[0];
    XFree(data);
    return v;
}

Window WinOpsTest::ActiveWindow() {
    auto w = x->GetWindows(x->root(), "_NET_ACTIVE_WINDOW");
    // 0 stands both for a missing property and for one that names no window.
    return w && !w->empty() ? (*w)[0] : 0;
}

bool WinOpsTest::WaitFrameBox(Window client, const Box& expected, std::string* last) {
    bool ok = x->WaitFor([&] { return FrameBox(client) == expected; });
    // Read afresh after the wait, so a failure message can show where the frame ended up.
    if (last) *last = ToString(FrameBox(client));
    return ok;
}

Window FindClient(XClient& x, const std::string& name) {
    auto list = x.GetWindows(x.root(), "_NET_CLIENT_LIST");
    if (!list) return 0;
    for (Window w : *list) {
        XClassHint hint{nullptr, nullptr};
        // A window that went away since the list was read, or has no class hint, is passed over.
        if (!XGetClassHint(x.dpy(), w, &hint)) continue;
        // Compares the instance name, not the class; the first match in list order wins.
        bool match = hint.res_name && name == hint.res_name;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (match) return w;
    }
    return 0;
}

namespace {

// Xlib ends the process if this handler returns. _exit leaves out the exit handlers inherited from
// the test program; code 3 tells a lost connection from a display that could not be opened (2).
int ExitOnLostConnection(Display*) { _exit(3); }

[[noreturn]] void RunChildClient(const std::string& display, const std::string& name,
                                 bool deleteProtocol, const std::string& report,
                                 const std::vector<std::string>& command) {
    XSetIOErrorHandler(ExitOnLostConnection);
    // The forked child opens a connection of its own, because sharing the parent's would mix up
    // both request streams.
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) _exit(2);
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 50, 50, 200, 150, 1, 0, 0xffffff);
    XStoreName(dpy, w, name.c_str());
    XClassHint ch{const_cast<char*>(name.c_str()), const_cast<char*>(name.c_str())};
    XSetClassHint(dpy, w, &ch);
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    if (deleteProtocol) XSetWMProtocols(dpy, w, &del, 1);
    if (!command.empty()) {
        std::vector<char*> argv;
        for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        XSetCommand(dpy, w, argv.data(), static_cast<int>(argv.size()));
    }
    // A format 32 property is passed as an array of long, so the pid must be widened first.
    long pid = getpid();
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    XMapWindow(dpy, w);
    XFlush(dpy);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        // The request is noted but not obeyed: the window stays, and the process runs until it is
        // killed or loses the server.
        if (ev.type == ClientMessage && ev.xclient.message_type == protocols &&
            static_cast<Atom>(ev.xclient.data.l[0]) == del) {
            // Opening and closing the file for each message makes the line visible to
            // deleteMessages at once.
            FILE* f = std::fopen(report.c_str(), "a");
            if (f) {
                std::fputs("delete\n", f);
                std::fclose(f);
            }
        }
    }
}

}  // namespace

ChildClient::ChildClient(const std::string& display, const std::string& name, bool deleteProtocol,
                         const std::vector<std::string>& command) {
    char path[] = "/tmp/winops-child-XXXXXX";
    // The file is made before the fork, so that parent and child know the same path.
    int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    report_ = path;
    pid_ = fork();
    if (pid_ == 0) RunChildClient(display, name, deleteProtocol, report_, command);
}

ChildClient::~ChildClient() {
    // Once WaitExit has reaped the child, its pid may belong to another process and must not be
    // signalled.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGCONT);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    unlink(report_.c_str());
}

int ChildClient::deleteMessages() const {
    std::ifstream in(report_);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line == "delete") ++n;
    return n;
}

int ChildClient::WaitExit(int ms) {
    if (pid_ <= 0 || reaped_) return -1;
    // Time is counted in sleeps of 20 ms: with ms = 100 there are six looks, at about 0, 20, 40,
    // 60, 80 and 100. After a success, later calls return -1.
    for (int waited = 0; waited <= ms; waited += 20) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(20000);
    }
    return -1;
}

char ChildClient::ProcState() const {
    if (pid_ <= 0 || reaped_) return 0;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line reads like "42 (name) T 1", and the name may itself contain spaces and parentheses,
    // so the last ')' is taken; the state letter stands two characters after it.
    size_t paren = text.rfind(')');
    if (paren == std::string::npos || paren + 2 >= text.size()) return 0;
    return text[paren + 2];
}

}  // namespace harness
