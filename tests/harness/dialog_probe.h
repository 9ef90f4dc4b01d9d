// Finding dar-od's own dialogs from a client: an override-redirect frame,
// child of the root, holding a body window whose WM_NAME (compound text)
// starts with a prefix; and answering them with keys through XTEST.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace harness {

struct DialogWindows {
    Window frame = 0;
    Window body = 0;
    std::string name;
};

// The viewable dialog whose title starts with prefix ("" for any), or zeros.
DialogWindows FindDialog(Display* dpy, const std::string& prefix);
// Waits until such a dialog is shown and holds the focus (root
// _NET_ACTIVE_WINDOW), so that keys reach it.
DialogWindows WaitDialog(Display* dpy, const std::string& prefix);
// Sends the keys (xdotool names) to the display; true when xdotool ran.
bool SendKeys(const std::string& display, const std::vector<std::string>& keys);

}  // namespace harness
