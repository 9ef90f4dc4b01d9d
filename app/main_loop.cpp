// The main loop: one thread multiplexes the X connection and every other
// descriptor the window manager serves, runs the main timer queue between
// events and reaps finished children.
#include "app/main_loop.h"

#include <X11/ICE/ICElib.h>
#include <X11/XKBlib.h>
#include <sys/inotify.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/event.h"
#include "app/folder_checks.h"
#include "app/signals.h"
#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/fd_watch.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/inotify_watch.h"
#include "core/log.h"
#include "core/timer.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/remote_command.h"
#include "functions/update_value.h"
#include "services/clipboard_manager.h"
#include "services/keyboard_layout.h"
#include "services/ksm_server.h"
#include "services/screen_saver.h"
#include "services/screen_saver_dbus.h"
#include "services/session.h"
#include "services/xsettings_manager.h"
#include "shell/taskbar.h"
#include "wm/ewmh_root.h"
#include "zorcore/dirs.h"
#include "zordbus.h"

namespace {

// What one run of the loop keeps between passes (a nested run has its own).
struct LoopState {
    int xfd = -1;
    fd_set rd, wr;
    int maxFd = -1;
    int fifoFd = -1;  // as put into the read set on this pass, else -1
    int iceFd = -1;
    // Reloads asked for by inotify reports, done on a later pass.
    bool desktopChanged = false;
    bool toolbarChanged = false;
    bool trashChanged = false;
    bool applicationsChanged = false;
    bool appRcChanged = false;
    bool keysRcChanged = false;
    int clipboardWatch = -1;
    time_t lastInotifyRead = 0;
    char inotifyBuffer[32768];

    bool ReloadPending() const {
        return desktopChanged || toolbarChanged || trashChanged || applicationsChanged ||
               appRcChanged || keysRcChanged || clipboardWatch >= 0;
    }
};

void AddFd(LoopState& s, int fd, fd_set* set) {
    if (fd < 0 || fd >= FD_SETSIZE) return;
    FD_SET(fd, set);
    s.maxFd = std::max(s.maxFd, fd);
}

bool IsReady(int fd, const fd_set* set) { return fd >= 0 && fd < FD_SETSIZE && FD_ISSET(fd, set); }

void RunMainQueue() {
    if (gTimer) gTimer->CheckTimeout(nullptr);
}

// The keyboard-layout switcher takes the XKB state changes: the locked
// group becomes the current one. No timers run for these.
bool TakenByLayoutFilter(XEvent* ev) {
    KeyboardLayout* kl = gKeyboardLayout;
    if (!kl || !kl->UsesXkb() || ev->type != kl->xkbEventBase) return false;
    auto* xkb = reinterpret_cast<XkbEvent*>(ev);
    if (xkb->any.xkb_type != XkbStateNotify) return false;
    kl->currentGroup = static_cast<uint32_t>(xkb->state.locked_group);
    if (UseTaskbar && gTaskbar) gTaskbar->UpdateKbIndicator();
    return true;
}

bool TakenByClipboardManager(XEvent* ev) {
    return gClipboardManager && !gClipboardManagerTerminated &&
           ClipboardManagerProcessEvent(gClipboardManager, ev);
}

bool TakenByXSettingsManagers(XEvent* ev) {
    if (!gXSettingsManagers || gXSettingsTerminated || gScreenCount < 1) return false;
    for (int i = 0; i < gScreenCount; ++i)
        if (gXSettingsManagers[i] && XSettingsManagerProcessEvent(gXSettingsManagers[i], ev))
            return true;
    return false;
}

// Handles every queued X event. A server grab left held by a handler is
// released before the next event is read.
void HandlePendingXEvents() {
    while (XPending(gDisplay)) {
        if (gServerGrabCount > 0) {
            LogMessage("X server is grabbed now! Ungrab forced now to continue main event loop");
            UngrabServer(gDisplay);
            gServerGrabCount = 0;
        }
        XEvent ev;
        XNextEvent(gDisplay, &ev);
        if (TakenByLayoutFilter(&ev)) continue;
        if (!TakenByClipboardManager(&ev) && !TakenByXSettingsManagers(&ev))
            gEvent.DispatchEvent(&ev);
        RunMainQueue();
    }
}

ScreenSaverDBus* SaverDBus() { return gScreenSaver ? gScreenSaver->dbus : nullptr; }

void AddDBusWatches(LoopState& s, List<DBusWatchEntry>& watches) {
    ListIterator<DBusWatchEntry> it(watches);
    while (DBusWatchEntry* e = it.Next()) {
        DBusWatch* w = e->watch;
        if (!w || !dbus_watch_get_enabled(w)) continue;
        int fd = dbus_watch_get_unix_fd(w);
        unsigned flags = dbus_watch_get_flags(w);
        if (flags & DBUS_WATCH_READABLE) AddFd(s, fd, &s.rd);
        if (flags & DBUS_WATCH_WRITABLE) AddFd(s, fd, &s.wr);
    }
}

void BuildFdSets(LoopState& s) {
    FD_ZERO(&s.rd);
    FD_ZERO(&s.wr);
    s.maxFd = -1;
    s.fifoFd = -1;
    s.iceFd = -1;
    AddFd(s, s.xfd, &s.rd);
    AddFd(s, ChildReaperFd(), &s.rd);
    AddFd(s, SignalPipeFd(), &s.rd);
    if (gKSMServer) {
        ListIterator<KSMConnection> ci(gKSMServer->connections);
        while (KSMConnection* c = ci.Next()) AddFd(s, c->fd, &s.rd);
        ListIterator<KSMListener> li(gKSMServer->listeners);
        while (KSMListener* l = li.Next()) AddFd(s, l->fd, &s.rd);
    }
    if (gSession && gSession->iceFd >= 0) {
        s.iceFd = gSession->iceFd;
        AddFd(s, s.iceFd, &s.rd);
    }
    if (AllowRemoteCmd && gRemoteCommand && gRemoteCommand->fd >= 0) {
        s.fifoFd = gRemoteCommand->fd;
        AddFd(s, s.fifoFd, &s.rd);
    }
    AddFd(s, gInotifyFd, &s.rd);
    s.maxFd = AddWatchedFds(&s.rd, s.maxFd);
    int busFds[8];
    const int busCount = zor_dbus_watch_fds(busFds, 8);
    for (int i = 0; i < busCount; ++i) AddFd(s, busFds[i], &s.rd);
    if (ScreenSaverDBus* d = SaverDBus()) {
        AddDBusWatches(s, d->sessionWatches);
        AddDBusWatches(s, d->systemWatches);
    }
}

// A ready session-manager client connection, else a ready listening
// socket, is served alone; true when one was.
bool ServeSessionManager(LoopState& s) {
    if (!gKSMServer) return false;
    ListIterator<KSMConnection> ci(gKSMServer->connections);
    while (KSMConnection* c = ci.Next()) {
        if (IsReady(c->fd, &s.rd)) {
            gKSMServer->ProcessIceMessages(c);
            return true;
        }
    }
    ListIterator<KSMListener> li(gKSMServer->listeners);
    while (KSMListener* l = li.Next()) {
        if (IsReady(l->fd, &s.rd)) {
            gKSMServer->AcceptIceConnection(l);
            return true;
        }
    }
    return false;
}

void ServeSessionClient() {
    if (!gSession || !gSession->iceConn) return;
    if (IceProcessMessages(gSession->iceConn, nullptr, nullptr) == IceProcessMessagesIOError)
        gSession->Close();
}

// The reader switches remote commands off while its lines run, so a loop
// nested inside a command does not read the FIFO again, and gives the
// setting back the value it had (which the exit path also restores).
void ServeFifo() {
    if (gRemoteCommand) gRemoteCommand->Read();
}

// Marks the watched item a report names; the watches on the start-menu
// folder and on /etc/mtab have no reload of their own.
void NoteInotifyReport(LoopState& s, int wd) {
    if (wd == gApplicationsWatch)
        s.applicationsChanged = true;
    else if (wd == gDesktopWatch)
        s.desktopChanged = true;
    else if (wd == gToolbarWatch)
        s.toolbarChanged = true;
    else if (wd == gTrashWatch)
        s.trashChanged = true;
    else if (wd == gAppRcWatch)
        s.appRcChanged = true;
    else if (wd == gKeysRcWatch)
        s.keysRcChanged = true;
    else if (ClipboardManagerFindWatch(gClipboardManager, wd, nullptr, 0))
        s.clipboardWatch = wd;
}

// Reports are only collected here; the reloads follow once the burst has
// paused into a later second.
void ReadInotify(LoopState& s) {
    ssize_t n = read(gInotifyFd, s.inotifyBuffer, sizeof s.inotifyBuffer);
    if (n < 0) {
        LogMessage("read() from inotify failed length=%d.", static_cast<int>(n));
    } else {
        const size_t head = sizeof(struct inotify_event);
        size_t off = 0;
        while (off + head <= static_cast<size_t>(n)) {
            struct inotify_event e;
            memcpy(&e, s.inotifyBuffer + off, head);
            if (e.wd >= 0) NoteInotifyReport(s, e.wd);
            off += head + e.len;
        }
    }
    s.lastInotifyRead = time(nullptr);
}

void RunPendingReloads(LoopState& s) {
    if (!s.ReloadPending() || time(nullptr) <= s.lastInotifyRead) return;
    if (s.desktopChanged) CheckDesktopDir(true);
    if (s.toolbarChanged) CheckToolbarDir(true);
    if (s.trashChanged) CheckTrashDir(true);
    if (s.applicationsChanged) CheckFoldersTimer();
    if (s.appRcChanged && !gSkipAppRcReload) ExecFunction(ZORWM_UPDATE_WINPROP);
    if (s.keysRcChanged && !gSkipKeysReload) {
        char path[4096];
        const char* dir = GetZorDir(ZOR_DIR_CONFIG);
        snprintf(path, sizeof path, "%s/keyshortcutrc%s", dir ? dir : "",
                 gConfigSuffix ? gConfigSuffix : "");
        UpdateValue("SCKeysFile", path);
    }
    if (s.clipboardWatch >= 0) {
        if (gClipboardManager) ClipboardManagerTakeFromFile(gClipboardManager, s.clipboardWatch);
        s.clipboardWatch = -1;
    }
    s.desktopChanged = s.toolbarChanged = s.trashChanged = false;
    s.applicationsChanged = s.appRcChanged = s.keysRcChanged = false;
}

// The watch lists may change while the handlers dispatch, so the ready
// descriptors are collected first.
void ServeDBusWatches(List<DBusWatchEntry>& watches, ScreenSaverDBus* service, const LoopState& s) {
    constexpr int kMax = 32;
    int readable[kMax], writable[kMax];
    int nr = 0, nw = 0;
    ListIterator<DBusWatchEntry> it(watches);
    while (DBusWatchEntry* e = it.Next()) {
        if (!e->watch) continue;
        int fd = dbus_watch_get_unix_fd(e->watch);
        if (fd < 0) continue;
        if (IsReady(fd, &s.rd) && nr < kMax &&
            std::find(readable, readable + nr, fd) == readable + nr)
            readable[nr++] = fd;
        if (IsReady(fd, &s.wr) && nw < kMax &&
            std::find(writable, writable + nw, fd) == writable + nw)
            writable[nw++] = fd;
    }
    for (int i = 0; i < nr && watches.count > 0; ++i)
        ScreenSaverDBus::HandleReadable(readable[i], service);
    for (int i = 0; i < nw && watches.count > 0; ++i)
        ScreenSaverDBus::HandleWritable(writable[i], service);
}

void ServeDBus(const LoopState& s) {
    ScreenSaverDBus* d = SaverDBus();
    if (!d) return;
    ServeDBusWatches(d->sessionWatches, d, s);
    if ((d = SaverDBus())) ServeDBusWatches(d->systemWatches, d, s);
}

bool LockerInputDone() {
    if (!gScreenSaver) return false;
    Panel* p = gScreenSaver->GetLocker();
    return p && p->IsInputDone();
}

}  // namespace

void TakeClockReading(time_t now) {
    gCurrentTime = now;
    if (gCurrentTime < gReferenceTime) {
        int64_t step = static_cast<int64_t>(gCurrentTime) - static_cast<int64_t>(gReferenceTime);
        if (gTimer) gTimer->ShiftTimeouts(step);
        if (gSwitcherTimer) gSwitcherTimer->ShiftTimeouts(step);
        if (gDialogTimer) gDialogTimer->ShiftTimeouts(step);
    }
    gReferenceTime = gCurrentTime;
}

bool WmEvent::MainLoop() {
    LoopState s;
    s.xfd = ConnectionNumber(gDisplay);
    gReferenceTime = time(nullptr);
    InitChildReaper();

    for (;;) {
        TakeClockReading(time(nullptr));
        HandlePendingXEvents();
        bool served = ReapNotifiedChildren() > 0;
        // A modal loop may have taken the pipe's byte of a recorded signal.
        if (SignalsRecorded()) {
            HandlePendingSignals();
            served = true;
        }
        // A key, a timer or a finished child may have ended the locker's
        // input: the nested run returns before it would wait.
        if (LockerInputDone()) return true;
        // The connection was read to its end just above; only what a child's
        // end or a signal did may have brought more.
        if (served ? XPending(gDisplay) > 0 : XQLength(gDisplay) > 0) continue;

        struct timeval next = {0, 0};
        struct timeval* timeout = nullptr;
        if (gTimer && gTimer->CheckTimeout(&next)) timeout = &next;
        // A reload waits for a later second; with nothing else due the
        // wait must still end for it.
        if (s.ReloadPending() && (!timeout || next.tv_sec >= 1)) {
            next.tv_sec = 1;
            next.tv_usec = 0;
            timeout = &next;
        }
        // A bus call under way is looked at again when its time is up.
        const long busDue = zor_dbus_next_due_ms();
        if (busDue >= 0 && (!timeout || next.tv_sec * 1000L + next.tv_usec / 1000 > busDue)) {
            next.tv_sec = busDue / 1000;
            next.tv_usec = (busDue % 1000) * 1000;
            timeout = &next;
        }
        // Root properties that a burst of events changed many times are
        // written once, before the wait.
        FlushClientList();
        FlushTaskbarLayout();
        // A timer action may have read events into Xlib's queue (a round
        // trip) or left requests unsent: neither may wait for the next wake.
        if (XQLength(gDisplay) > 0) continue;
        // Flushing may itself read events into the queue (while it waits to
        // write); those would never wake select.
        XFlush(gDisplay);
        if (XEventsQueued(gDisplay, QueuedAlready) > 0) continue;

        BuildFdSets(s);
        int r = select(s.maxFd + 1, &s.rd, &s.wr, nullptr, timeout);
        if (r < 0) continue;
        if (r == 0) {
            RunMainQueue();
            FD_ZERO(&s.rd);
            FD_ZERO(&s.wr);
        }
        // The signal handlers only record; their work is done here.
        if (IsReady(ChildReaperFd(), &s.rd)) DrainChildReaperPipe();
        if (IsReady(SignalPipeFd(), &s.rd)) HandlePendingSignals();
        ServeWatchedFds(&s.rd);
        // Answers of bus calls (or their end of time) continue their work.
        if (zor_dbus_pending_calls() > 0) zor_dbus_dispatch();

        if (ServeSessionManager(s)) continue;
        if (IsReady(s.iceFd, &s.rd)) {
            ServeSessionClient();
        } else if (IsReady(s.fifoFd, &s.rd)) {
            ServeFifo();
        } else if (IsReady(gInotifyFd, &s.rd)) {
            ReadInotify(s);
            continue;
        }
        ServeDBus(s);
        RunPendingReloads(s);

        if (LockerInputDone()) return true;
    }
}
