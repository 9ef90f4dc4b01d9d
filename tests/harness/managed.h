// Helpers for tests of managed windows: the frame chain of a client, its
// ICCCM state and the client list, and waits for a window to be managed or
// released.
#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness/xclient.h"

namespace harness {

class DarOd;

// The window's ancestors from its parent up to the root (the root last);
// empty when the window is gone.
std::vector<Window> Ancestors(XClient& c, Window w);
// The top-level window (child of the root) that holds w; 0 when none.
Window TopLevelOf(XClient& c, Window w);
// WM_STATE's state field, -1 when absent.
long WmState(XClient& c, Window w);
std::vector<Window> ClientList(XClient& c);
bool InClientList(XClient& c, Window w);
// Managed: in _NET_CLIENT_LIST, WM_STATE Normal and reparented out of the
// root.
bool WaitManaged(XClient& c, Window w,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Released: a child of the root again and out of _NET_CLIENT_LIST.
bool WaitReleased(XClient& c, Window w,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Geometry relative to the parent; false when the window is gone.
bool LocalGeometry(XClient& c, Window w, int* x, int* y, unsigned* width, unsigned* height,
                   unsigned* border = nullptr);
// The mapped override-redirect children of the root whose first window
// type is type (such as "_NET_WM_WINDOW_TYPE_POPUP_MENU"), bottom first.
std::vector<Window> ShownOfType(XClient& c, const char* type);
// The window's _NET_WM_WINDOW_TYPE is _NET_WM_WINDOW_TYPE_DOCK (the taskbar).
bool IsDock(Display* d, Window w);
// Waits until dar-od has announced itself (_NET_SUPPORTING_WM_CHECK).
bool WaitForWmCheck(XClient& c);
// Waits until dar-od has handled everything sent before: asks for the frame
// extents of a fresh window and waits for the answer.
bool WaitIdle(XClient& c);
// Ends dar-od with SIGTERM, as a modal loop of it may be running: "" when it
// ended with 0 within the time and every client is a mapped child of the
// root again, else what went wrong.
std::string StopGivesClientsBack(DarOd& wm, XClient& c, const std::vector<Window>& clients,
                                 std::chrono::milliseconds within = std::chrono::seconds(1));

}  // namespace harness
