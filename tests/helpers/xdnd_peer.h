// A plain Xlib XDND source for the tests: sends the messages with exact
// fields, serves (or withholds) XdndSelection, and collects the target's
// XdndStatus and XdndFinished answers.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace harness {

// Plays the source step by step from the test's thread: Offer, Enter, Position, then Drop or
// Leave. Selection requests are answered only inside Wait, so after a drop the test must be
// waiting for the target to get its data. In the message calls, target is the window named in the
// event and sendTo the window that receives it; the two may differ.
class XdndSource {
public:
    explicit XdndSource(const std::string& display) {
        dpy_ = XOpenDisplay(display.c_str());
        if (!dpy_) return;
        // Never mapped: the window serves as the source's identity, as selection owner and as the
        // place where answers arrive.
        window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 10, 10, 0, 0, 0);
        XSync(dpy_, False);
    }
    ~XdndSource() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    bool ok() const { return dpy_ != nullptr; }
    Display* dpy() const { return dpy_; }
    Window window() const { return window_; }
    Window root() const { return DefaultRootWindow(dpy_); }
    Atom atom(const char* name) const { return XInternAtom(dpy_, name, False); }

    // What XdndSelection answers; answer false leaves requests unanswered.
    void Offer(const std::string& data, bool answer = true) {
        data_ = data;
        answer_ = answer;
        XSetSelectionOwner(dpy_, atom("XdndSelection"), window_, CurrentTime);
        // The round trip makes the ownership take effect before a message from another connection
        // can lead a target to ask for the data.
        XSync(dpy_, False);
    }

    void Enter(Window target, Window sendTo, const std::vector<std::string>& types) {
        // Xlib wants format 32 data as longs, whatever their size.
        std::vector<long> atoms;
        for (const std::string& t : types) atoms.push_back(static_cast<long>(atom(t.c_str())));
        // The top byte of the second field is the protocol version, here 4. Bit 0 says that there
        // are more than three types: with four, the field becomes 0x04000001 and the full list
        // goes into XdndTypeList on the source window.
        long l[5] = {static_cast<long>(window_), 4L << 24, 0, 0, 0};
        if (atoms.size() > 3) {
            l[1] |= 1;
            XChangeProperty(dpy_, window_, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(atoms.data()),
                            static_cast<int>(atoms.size()));
        }
        // The message has room for three types; unused fields stay 0, which is None.
        for (size_t i = 0; i < 3 && i < atoms.size(); ++i) l[2 + i] = atoms[i];
        Send("XdndEnter", target, sendTo, l);
    }
    void Position(Window target, Window sendTo, int x, int y, const char* action, Window from = 0) {
        // Packs root x into the high and y into the low 16 bits: 100,50 becomes 0x00640032. The
        // mask keeps a negative y from spilling into x. A nonzero from names another window as the
        // source.
        long l[5] = {static_cast<long>(from ? from : window_), 0, (x << 16) | (y & 0xFFFF),
                     CurrentTime, static_cast<long>(atom(action))};
        Send("XdndPosition", target, sendTo, l);
    }
    void Leave(Window target, Window sendTo) {
        long l[5] = {static_cast<long>(window_), 0, 0, 0, 0};
        Send("XdndLeave", target, sendTo, l);
    }
    void Drop(Window target, Window sendTo, Window from = 0) {
        long l[5] = {static_cast<long>(from ? from : window_), 0, CurrentTime, 0, 0};
        Send("XdndDrop", target, sendTo, l);
    }

    // The next answer of that type, serving XdndSelection meanwhile.
    std::optional<XClientMessageEvent> Wait(const char* type, std::chrono::milliseconds timeout) {
        // Returns the first message of this type and leaves later events queued for the next call.
        // Client messages of other types met on the way are dropped, so answers must be awaited in
        // the order they come.
        const Atom want = atom(type);
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The queue is emptied before select, because events Xlib has already read no longer
            // make the socket readable.
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == SelectionRequest) Answer(e.xselectionrequest);
                if (e.type == ClientMessage && e.xclient.message_type == want) return e.xclient;
            }
            // Recomputed on each pass, so unrelated events cannot extend the deadline. With 1.5 s
            // left, select gets 1 s and 500000 µs.
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            fd_set set;
            FD_ZERO(&set);
            FD_SET(ConnectionNumber(dpy_), &set);
            struct timeval tv {
                static_cast<time_t>(left.count() / 1000000),
                    static_cast<suseconds_t>(left.count() % 1000000)
            };
            select(ConnectionNumber(dpy_) + 1, &set, nullptr, nullptr, &tv);
        }
    }
    int requests() const { return requests_; }

private:
    void Send(const char* type, Window target, Window sendTo, const long* l) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = l[i];
        // With an empty event mask the server delivers the event to the client that created
        // sendTo.
        XSendEvent(dpy_, sendTo, False, 0, &e);
        XFlush(dpy_);
    }
    void Answer(const XSelectionRequestEvent& r) {
        // Counted even when the answer is withheld, so a test can tell that the target did ask.
        ++requests_;
        if (!answer_) return;
        XEvent n{};
        n.xselection.type = SelectionNotify;
        n.xselection.requestor = r.requestor;
        n.xselection.selection = r.selection;
        n.xselection.target = r.target;
        n.xselection.time = r.time;
        n.xselection.property = r.property;
        // The property is written before the notification, because the requestor reads it as soon
        // as that arrives. The same bytes go out for any requested type, labelled with that type.
        XChangeProperty(dpy_, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data_.data()),
                        static_cast<int>(data_.size()));
        XSendEvent(dpy_, r.requestor, False, 0, &n);
        XFlush(dpy_);
    }
    Display* dpy_ = nullptr;
    Window window_ = 0;
    std::string data_;
    bool answer_ = true;
    int requests_ = 0;
};

// A plain Xlib XDND target for the tests: an override-redirect window of
// its own that speaks version 5 from a thread of its own. It accepts
// positions left of acceptBelowX (root x) and refuses the others, fetches
// the data of a drop and answers XdndFinished; the messages it heard are
// kept in order ("enter", "position", "leave", "drop").
class XdndTarget {
public:
    // The thread starts last, when the window is complete and visible. From then until the join in
    // the destructor, only that thread uses the connection.
    XdndTarget(const std::string& display, int x, int y, int w, int h, int acceptBelowX)
        : acceptBelowX_(acceptBelowX) {
        dpy_ = XOpenDisplay(display.c_str());
        if (!dpy_) return;
        XSetWindowAttributes a{};
        // Keeps the window manager from framing or moving the window, so it stays at the given
        // root position.
        a.override_redirect = True;
        a.background_pixel = 0x808080;
        a.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(w),
                                static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
        long version = 5;
        XChangeProperty(dpy_, window_, XInternAtom(dpy_, "XdndAware", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
        XMapRaised(dpy_, window_);
        XSync(dpy_, False);
        thread_ = std::thread([this] { Run(); });
    }
    ~XdndTarget() {
        // The thread must have ended before the connection it uses is closed. It wakes at least
        // every 50 ms to look at stop_.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (dpy_) XCloseDisplay(dpy_);
    }
    XdndTarget(const XdndTarget&) = delete;
    XdndTarget& operator=(const XdndTarget&) = delete;

    bool ok() const { return dpy_ != nullptr; }
    Window window() const { return window_; }
    // Returns a copy made under the lock, since the thread may append at any time.
    std::vector<std::string> heard() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }
    std::string dropped() {
        std::lock_guard<std::mutex> lock(mutex_);
        return dropped_;
    }

private:
    Atom A(const char* name) { return XInternAtom(dpy_, name, False); }
    void Note(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.push_back(what);
    }
    // The fields depend on the type: XdndStatus has the accept bit in l1 and the action in l4,
    // XdndFinished has success in l1 and the action in l2. The fourth field stays 0 from the
    // initialiser.
    void Answer(Window source, const char* type, long l1, long l2, long l4 = 0) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = source;
        e.xclient.message_type = A(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(window_);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[4] = l4;
        XSendEvent(dpy_, source, False, 0, &e);
        XFlush(dpy_);
    }
    void Run() {
        const int fd = ConnectionNumber(dpy_);
        while (!stop_) {
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == ClientMessage) Handle(e.xclient);
                // The reply to the conversion that Handle started on a drop. A property of None
                // means the source refused; then no XdndFinished is sent and dropped_ keeps its
                // old value.
                if (e.type == SelectionNotify && e.xselection.property != None) {
                    Atom type;
                    int format;
                    unsigned long n = 0, left = 0;
                    unsigned char* data = nullptr;
                    // Reads up to 65536 units of 32 bits, 256 KiB. True deletes the property once
                    // it has been read to the end, as the selection protocol expects of the
                    // requestor.
                    XGetWindowProperty(dpy_, window_, e.xselection.property, 0, 65536, True,
                                       AnyPropertyType, &type, &format, &n, &left, &data);
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        if (data) dropped_.assign(reinterpret_cast<char*>(data), n);
                    }
                    if (data) XFree(data);
                    Answer(source_, "XdndFinished", 1, static_cast<long>(A("XdndActionMove")));
                }
            }
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            // A timeout of 50 ms, so that stop_ is noticed when no events come.
            struct timeval tv {
                0, 50000
            };
            select(fd + 1, &set, nullptr, nullptr, &tv);
        }
    }
    void Handle(const XClientMessageEvent& m) {
        const Window source = static_cast<Window>(m.data.l[0]);
        if (m.message_type == A("XdndEnter")) {
            Note("enter");
        } else if (m.message_type == A("XdndPosition")) {
            Note("position");
            // Undoes the packing of the source: 0x00640032 gives x 100. With a limit of 200 that
            // is accepted, while x 200 itself is refused.
            const int x = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF);
            const bool accept = x < acceptBelowX_;
            Answer(source, "XdndStatus", accept ? 1 : 0, 0,
                   accept ? static_cast<long>(A("XdndActionMove")) : 0);
        } else if (m.message_type == A("XdndLeave")) {
            Note("leave");
        } else if (m.message_type == A("XdndDrop")) {
            Note("drop");
            // Kept for XdndFinished, because the SelectionNotify that brings the data does not
            // name the source window.
            source_ = source;
            // Uses the time from the drop message, so the request refers to the selection as it
            // was at the drop.
            XConvertSelection(dpy_, A("XdndSelection"), A("text/uri-list"), A("DROPPED"), window_,
                              static_cast<Time>(m.data.l[2]));
            XFlush(dpy_);
        }
    }
    Display* dpy_ = nullptr;
    Window window_ = 0;
    Window source_ = 0;
    int acceptBelowX_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards heard_ and dropped_, which the test reads while the thread writes them.
    std::mutex mutex_;
    std::vector<std::string> heard_;
    std::string dropped_;
};

}  // namespace harness
