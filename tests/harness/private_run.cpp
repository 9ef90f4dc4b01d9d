#include "harness/private_run.h"

namespace harness {

std::vector<std::string> PrivateShmLauncher(const std::string& shmDir, bool noOtherDisplays) {
    // unshare and sh exec in turn, so the process id stays dar-od's.
    std::string script = "mount --bind \"$1\" /dev/shm || exit 97; ";
    if (noOtherDisplays) script += "mount -t tmpfs none /tmp/.X11-unix || exit 97; ";
    script += "shift; exec \"$@\"";
    std::vector<std::string> words = {"unshare", "-m"};
    if (noOtherDisplays) words.push_back("-n");
    words.insert(words.end(), {"sh", "-c", script, "sh", shmDir});
    return words;
}

bool PrivateNamespacesAvailable() {
    RunResult r = Run({"unshare", "-m", "-n", "sh", "-c", "mount -t tmpfs none /dev/shm"});
    return r.code == 0;
}

}  // namespace harness
