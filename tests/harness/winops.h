// Shared steps of the window-operation tests: a dar-od with its FIFO,
// client windows with chosen size hints, their frames and EWMH state, and
// client processes that the window manager may close, kill or stop.
#pragma once
// GoogleTest comes before the X headers, whose macros it would trip over.
// clang-format off
#include "harness/darod.h"
// clang-format on
#include <X11/Xlib.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/xclient.h"

namespace harness {

struct Box {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool operator==(const Box&) const = default;
};
std::string ToString(const Box& b);

// Size hints of a test window; 0 leaves a field unset.
struct SizeHints {
    int maxWidth = 0, maxHeight = 0;
    int incWidth = 0, incHeight = 0;
    int baseWidth = 0, baseHeight = 0;
};

class WinOpsTest : public WmTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts dar-od (with rc settings added to the system tree's main file
    // first, and the extra environment) and waits for the FIFO.
    void StartWithFifo(const std::vector<std::string>& settings = {}, const Env& extraEnv = {});
    // Waits until start-up has applied the keyboard layout (if it does).
    using WmTest::WaitKeymapApplied;
    void WaitKeymapApplied();
    // Writes one function line (a newline is added) into the FIFO.
    void Send(const std::string& line);

    // A window of the test's connection, mapped and waited for until it is
    // framed.
    Window MapWindow(int x, int y, unsigned w, unsigned h, const char* name,
                     const SizeHints& hints = {}, bool deleteProtocol = false);
    // Waits until the window is reparented into a frame.
    bool WaitFramed(Window w);
    // The frame of a managed window (the root's child that holds it), 0 when
    // not framed.
    Window FrameOf(Window client);
    Box FrameBox(Window client);
    Box ClientBox(Window client);
    bool FrameMapped(Window client);
    // _NET_WORKAREA of the first page.
    Box WorkArea();
    bool HasState(Window w, const char* atomName);
    // The state field of WM_STATE, -1 when absent.
    long WmState(Window w);
    Window ActiveWindow();
    // Waits for a frame box, with the last one seen in the failure text.
    bool WaitFrameBox(Window client, const Box& expected, std::string* last);

    std::unique_ptr<XClient> x;
    std::string fifo;
};

// A client in a process of its own: a window named name (instance and class
// name too) with or without WM_DELETE_WINDOW. It writes a line to its
// report file for each WM_DELETE_WINDOW it gets, and exits with 3 when the
// server closes its connection.
class ChildClient {
public:
    // command: its WM_COMMAND words (none when empty).
    ChildClient(const std::string& display, const std::string& name, bool deleteProtocol,
                const std::vector<std::string>& command = {});
    ~ChildClient();
    pid_t pid() const { return pid_; }
    int deleteMessages() const;
    // Waits for the process to end; its exit code, or -1.
    int WaitExit(int ms);
    // The process state letter from /proc (R, S, T, ...), 0 when gone.
    char ProcState() const;

private:
    pid_t pid_ = -1;
    std::string report_;
    bool reaped_ = false;
};

// The client window of the first managed window whose instance name is
// name (from _NET_CLIENT_LIST), 0 when none.
Window FindClient(XClient& x, const std::string& name);

}  // namespace harness
