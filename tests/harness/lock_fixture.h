// The screen-lock fixture: dar-od with the internal lock, a user password
// known only to PAM (pam_wrapper with pam_matrix, as in the dar-odpam
// tests), and what the lock tests read back: the locker window, the windows
// above it, pixels of the root and the password's traces in memory.
#pragma once
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/Xfixes.h>
// clang-format on
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/darod.h"
#include "harness/fifo.h"
#include "harness/process.h"
#include "harness/xclient.h"
#include "harness/xephyr.h"

namespace harness {

constexpr char kPassword[] = "Qz7-unlock-xK41";

inline bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

inline std::string PamLibDir() {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
                            "/usr/lib/i386-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        if (Exists(std::string(dir) + "/libpam_wrapper.so")) return dir;
    }
    return "/usr/lib";
}

inline std::string LoginName() {
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? pw->pw_name : "root";
}

// Sets settings in the system rc file of the tree (replacing a line of the
// key, else adding one to [Variables]).
inline void SetVars(const TestTree& tree,
                    const std::vector<std::pair<std::string, std::string>>& vars) {
    for (const auto& [key, value] : vars) SetRcVariable(tree.system() + "/en.rar-orud", key, value);
}

// The state letter of a process ('R', 'S', 'T' for stopped, ...), 0 when
// it is gone.
inline char ProcessState(pid_t pid) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("State:\t");
    return at == std::string::npos || at + 7 >= status.size() ? 0 : status[at + 7];
}

// What a refusal shows a user: the lock rings the bell once per refused
// password (after the answer, before its pause) and gives the busy cursor of
// the check back to the arrow when the pause is over. The bells and the
// changes of the shown cursor come on one connection, in the server's order.
// The pause's end is seen only with cursors that do not animate (LockEnv).
class RefusalWatch {
public:
    // Its own connection: the waits of other clients read their events away.
    explicit RefusalWatch(const std::string& display) : c_(display) {
        int error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0;
        ok_ = c_.ok() && XkbQueryExtension(c_.dpy(), &opcode, &bell_, &error, &major, &minor) &&
              XFixesQueryExtension(c_.dpy(), &fixes_, &error);
        if (!ok_) return;
        XkbSelectEvents(c_.dpy(), XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        XFixesSelectCursorInput(c_.dpy(), c_.root(), XFixesDisplayCursorNotifyMask);
        XSync(c_.dpy(), False);
    }
    bool ok() const { return ok_; }
    // The bells so far.
    int Bells() {
        Read();
        return bells_;
    }
    bool WaitForBells(int n, std::chrono::milliseconds t = std::chrono::seconds(15)) {
        return WaitUntil([&] { return Bells() >= n; }, t);
    }
    // Waits until the shown cursor changed after the n-th bell: the pause of
    // that refusal is over and typed keys are heard again.
    bool WaitPauseOver(int n, std::chrono::milliseconds t = std::chrono::seconds(15)) {
        return WaitUntil(
            [&] {
                Read();
                return cursorAfterBell_ >= n;
            },
            t);
    }

private:
    void Read() {
        XSync(c_.dpy(), False);
        while (XPending(c_.dpy())) {
            XEvent ev;
            XNextEvent(c_.dpy(), &ev);
            if (ev.type == bell_ && reinterpret_cast<XkbEvent*>(&ev)->any.xkb_type == XkbBellNotify)
                ++bells_;
            else if (ev.type == fixes_ + XFixesCursorNotify)
                cursorAfterBell_ = bells_;
        }
    }
    XClient c_;
    bool ok_ = false;
    int bell_ = 0, fixes_ = 0;
    int bells_ = 0, cursorAfterBell_ = 0;
};

class LockTest : public WmTest {
protected:
    void SetUp() override {
        WmTest::SetUp();
        ASSERT_TRUE(Exists(wrapper)) << "libpam-wrapper is missing";
        mkdir(services().c_str(), 0755);
        ASSERT_TRUE(WriteFile(tmp / "passdb", LoginName() + ":" + kPassword + ":dar-od\n"));
        WriteService("dar-od", "auth required " + matrix + "\naccount required " + matrix + "\n");
        SetVars(*tree, {{"ScreenSaver", "internal"},
                        {"ScreenSaverDelay", "0"},
                        {"ScreenSaverDBUS", "false"},
                        {"LockerWrongPasswdTimeout", "1"},
                        {"LockerDpmsOffTimeout", "0"}});
    }

    // The server dar-od runs on: the fixture's Xvfb, or a Xephyr inside it.
    std::string Display() const { return nested ? nested->display() : xvfb->display(); }

    void WriteService(const std::string& name, const std::string& text) {
        ASSERT_TRUE(WriteFile(services() + "/" + name, text));
    }
    std::string services() const { return tmp / "services"; }

    // PAM goes to the test's service folder; the buses lead nowhere unless a
    // test gives its own.
    Env LockEnv() const {
        // pam_wrapper is preloaded into dar-od and reaches dar-odpam with its
        // environment. The sanitizer runtime is not preloaded (every program
        // dar-od starts would get it); the sanitized programs accept a
        // preloaded library ahead of it instead.
        Env env;
        env["ASAN_OPTIONS"] = tree->env("")["ASAN_OPTIONS"] + ":verify_asan_link_order=0";
        env["PAM_WRAPPER"] = "1";
        env["PAM_WRAPPER_DISABLE_DEEPBIND"] = "1";
        // The name this pam_wrapper reads for the same switch.
        env["UID_WRAPPER_DISABLE_DEEPBIND"] = "1";
        env["PAM_WRAPPER_SERVICE_DIR"] = services();
        env["PAM_MATRIX_PASSWD"] = tmp / "passdb";
        env["LD_PRELOAD"] = wrapper;
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (tmp / "no-session-bus");
        env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + (tmp / "no-system-bus");
        // Core cursors: a theme's busy cursor animates, and RefusalWatch
        // tells the end of a pause by the one change of cursor after it.
        env["XCURSOR_CORE"] = "1";
        return env;
    }

    void StartLocked(const Env& extra = {}) {
        Env env = LockEnv();
        for (const auto& [k, v] : extra) env[k] = v;
        StartWm({}, env);
        fifo = FifoPath(*tree, Display());
        ASSERT_TRUE(WaitUntil([&] { return WriteFifo(fifo, "ZORWM_LOCK\n"); })) << wm->Log();
        ASSERT_TRUE(WaitForLocker(true)) << wm->Log();
    }

    // The locker window among the root's children, 0 when none is mapped.
    Window Locker(XClient& c) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (!XQueryTree(c.dpy(), c.root(), &root, &parent, &children, &n)) return 0;
        for (unsigned i = 0; i < n; ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (XFetchName(c.dpy(), children[i], &name) && name &&
                std::string(name) == "ZORWM_LOCKER_WINDOW" &&
                XGetWindowAttributes(c.dpy(), children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            if (name) XFree(name);
        }
        if (children) XFree(children);
        return found;
    }

    bool WaitForLocker(bool shown, std::chrono::milliseconds t = std::chrono::seconds(15)) {
        XClient c(Display());
        return WaitUntil([&] { return (Locker(c) != 0) == shown; }, t);
    }

    // The mapped InputOutput children of the root above the locker.
    int WindowsAboveLocker(XClient& c) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(c.dpy(), c.root(), &root, &parent, &children, &n)) return -1;
        const Window locker = Locker(c);
        int above = 0;
        bool past = false;
        for (unsigned i = 0; i < n; ++i) {
            if (children[i] == locker) {
                past = true;
                continue;
            }
            XWindowAttributes a;
            if (past && XGetWindowAttributes(c.dpy(), children[i], &a) &&
                a.map_state == IsViewable && a.c_class == InputOutput && a.width > 1 &&
                a.height > 1)
                ++above;
        }
        if (children) XFree(children);
        return locker ? above : -1;
    }

    void Type(const std::string& text) {
        harness::Run({"xdotool", "type", "--delay", "15", text}, {{"DISPLAY", Display()}});
    }
    void Key(const std::string& key) {
        harness::Run({"xdotool", "key", key}, {{"DISPLAY", Display()}});
    }

    // Whether the root shows a pixel of the colour.
    bool RootShows(XClient& c, unsigned long pixel, int x, int y, unsigned w, unsigned h) {
        XImage* img = XGetImage(c.dpy(), c.root(), x, y, w, h, AllPlanes, ZPixmap);
        if (!img) return false;
        bool seen = false;
        for (unsigned yy = 0; yy < h && !seen; ++yy)
            for (unsigned xx = 0; xx < w && !seen; ++xx)
                seen = (XGetPixel(img, static_cast<int>(xx), static_cast<int>(yy)) & 0xffffff) ==
                       pixel;
        XDestroyImage(img);
        return seen;
    }

    // Counts occurrences of the bytes in the writable memory of the process.
    int MemoryHits(pid_t pid, const std::string& needle) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        int fd = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
        if (fd < 0) return -1;
        int hits = 0;
        std::string line;
        while (std::getline(maps, line)) {
            unsigned long from = 0, to = 0;
            char perms[8] = {};
            if (sscanf(line.c_str(), "%lx-%lx %7s", &from, &to, perms) != 3) continue;
            if (perms[0] != 'r' || perms[1] != 'w') continue;
            if (to - from > (1ul << 31)) continue;
            std::string buf(to - from, '\0');
            ssize_t n = pread(fd, buf.data(), buf.size(), static_cast<off_t>(from));
            if (n <= 0) continue;
            buf.resize(static_cast<size_t>(n));
            for (size_t p = buf.find(needle); p != std::string::npos; p = buf.find(needle, p + 1))
                ++hits;
        }
        close(fd);
        return hits;
    }

    static std::string Wide(const std::string& s) {
        std::string out;
        for (char ch : s) {
            wchar_t w = static_cast<unsigned char>(ch);
            out.append(reinterpret_cast<const char*>(&w), sizeof w);
        }
        return out;
    }

    const std::string libDir = PamLibDir();
    const std::string wrapper = libDir + "/libpam_wrapper.so";
    const std::string matrix = libDir + "/pam_wrapper/pam_matrix.so";
    TempDir tmp;
    std::string fifo;
    std::unique_ptr<Xephyr> nested;
};

}  // namespace harness
