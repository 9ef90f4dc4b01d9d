// dar-od's display globals on a private Xvfb, for unit tests that run
// dar-od's own code against a real server in the test process.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <memory>
#include <string>

#include "core/globals.h"
#include "harness/xvfb.h"
#include "wm/lumo.h"

namespace harness {

class InProcessDisplay {
public:
    // Starts the server and opens gDisplay on it (gScreen, gRoot and the
    // window-record context set); false when either fails.
    bool Open() {
        xvfb_ = std::make_unique<Xvfb>();
        if (!xvfb_->ok()) return false;
        gDisplay = XOpenDisplay(xvfb_->display().c_str());
        if (!gDisplay) return false;
        gScreen = DefaultScreen(gDisplay);
        gRoot = DefaultRootWindow(gDisplay);
        gLumoContext = XUniqueContext();
        return true;
    }
    void Close() {
        if (gDisplay) XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        xvfb_.reset();
    }
    ~InProcessDisplay() { Close(); }
    // The server's display name, for further connections.
    std::string Name() const { return xvfb_ ? xvfb_->display() : std::string(); }

private:
    std::unique_ptr<Xvfb> xvfb_;
};

}  // namespace harness
