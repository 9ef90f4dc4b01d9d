// A private Xvfb per fixture, started with -displayfd.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace harness {

class Xvfb {
public:
    // extraArgs replace the default screen ("-screen 0 1280x1024x24").
    explicit Xvfb(const std::vector<std::string>& extraArgs = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace harness
