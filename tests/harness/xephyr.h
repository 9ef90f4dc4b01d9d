// A private Xephyr inside a host display (for example a private Xvfb),
// started with -displayfd. Unlike Xvfb its screen can change size through
// RandR (xrandr -s), so screen changes can be tested.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace harness {

class Xephyr {
public:
    // size is the initial screen, e.g. "1280x1024"; the screen may later be
    // resized to the sizes Xephyr offers (up to the host's size).
    Xephyr(const std::string& hostDisplay, const std::string& size,
           const std::vector<std::string>& extraArgs = {});
    ~Xephyr();
    Xephyr(const Xephyr&) = delete;
    Xephyr& operator=(const Xephyr&) = delete;
    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace harness
