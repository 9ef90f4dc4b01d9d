// dar-od in a mount namespace of its own: a folder of the test takes the
// place of /dev/shm (so the per-user semaphore of one test is not seen by
// another), and optionally no X server but the test's own can be reached.
#pragma once
#include <string>
#include <vector>

#include "harness/darod.h"

namespace harness {

// The launcher words for DarOd::SetLauncher. shmDir stands for /dev/shm; with
// noOtherDisplays neither the network nor the sockets of /tmp/.X11-unix can
// be reached from inside.
std::vector<std::string> PrivateShmLauncher(const std::string& shmDir,
                                            bool noOtherDisplays = false);

// A DarOd started through PrivateShmLauncher.
class IsolatedDarOd : public DarOd {
public:
    IsolatedDarOd(const TestTree& tree, const std::string& display, const std::string& shmDir,
                  bool noOtherDisplays = false)
        : DarOd(tree, display) {
        SetLauncher(PrivateShmLauncher(shmDir, noOtherDisplays));
    }
};

// True when the namespace tools work here (unshare needs the right to mount).
bool PrivateNamespacesAvailable();

}  // namespace harness
