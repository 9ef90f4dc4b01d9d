/*
 * Tells whether a device is mounted, prepares and judges a mount or umount run, and rebuilds the
 * command line of a running process. Nothing here starts a program: the caller gets the words from
 * mountUmountFSDeviceArgv, runs them itself and passes the wait status to
 * mountUmountFSDeviceResult. The functions share no state, and what they know of mounts and
 * processes is read afresh from /proc on each call.
 */
#include "zorcore/mounts.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zorcore/paths.h"

namespace {

// Decodes the octal escapes (\040 for a blank) of a /proc/mounts field.
std::string Unescape(const char* s) {
    std::string out;
    for (; *s; ++s) {
        // The tests stop at the first mismatch, so a backslash near the end never leads past the
        // terminating zero. A first digit of at most 3 keeps the value within a byte: \134 gives
        // 64 + 24 + 4 = 92, a backslash.
        if (s[0] == '\\' && s[1] >= '0' && s[1] <= '3' && s[2] >= '0' && s[2] <= '7' &&
            s[3] >= '0' && s[3] <= '7') {
            out += static_cast<char>((s[1] - '0') * 64 + (s[2] - '0') * 8 + (s[3] - '0'));
            s += 3;
        } else {
            out += *s;
        }
    }
    return out;
}

}  // namespace

bool isFSDeviceMounted(const char* device, const char* mountPoint) {
    if (!device || !mountPoint) return false;
    FILE* f = std::fopen("/proc/self/mounts", "r");
    if (!f) return false;
    char line[8192];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        // The width 4095 in the format leaves one byte for the terminator; the two must change
        // together.
        char dev[4096], dir[4096];
        if (std::sscanf(line, "%4095s %4095s", dev, dir) != 2) continue;
        found = Unescape(dev) == device && Unescape(dir) == mountPoint;
    }
    std::fclose(f);
    return found;
}

int mountUmountFSDeviceArgv(const char* device, const char* mountPoint, bool mount,
                            std::vector<std::string>* argv) {
    struct stat st;
    // The second stat overwrites the first, so S_ISDIR tests the mount point and not the device.
    if (!device || !mountPoint || !argv || stat(device, &st) != 0 || stat(mountPoint, &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return 0x2000;
    if (mount)
        *argv = {"mount", device, mountPoint};
    else
        *argv = {"umount", device};
    return 0;
}

int mountUmountFSDeviceResult(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    // mount(8) reports a busy device with status 32 and the text; umount
    // likewise: both count as busy.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 32) return 0x100;
    return WIFEXITED(status) ? WEXITSTATUS(status) << 8 : 0x1000;
}

bool getRunDir(pid_t pid, char* out, size_t size) {
    if (!out || size == 0 || pid < 1) return false;
    out[0] = '\0';
    char file[64];
    std::snprintf(file, sizeof file, "/proc/%d/cmdline", static_cast<int>(pid));
    FILE* f = std::fopen(file, "r");
    if (!f) return false;
    std::string data;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() < (1u << 20))
        data.append(buf, n);
    std::fclose(f);
    if (data.empty()) return false;
    std::string line;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        // The last word may lack its zero; it then runs to the end of the data.
        if (end == std::string::npos) end = data.size();
        char* quoted = ZorShellQuote(data.substr(start, end - start).c_str());
        if (!quoted) return false;
        if (!line.empty()) line += ' ';
        line += quoted;
        delete[] quoted;
        // Steps over the zero. An empty argument in the middle is kept as '', while the final zero
        // adds no extra word.
        start = end + 1;
    }
    // A line as long as size is refused as well, since the terminator needs a byte.
    if (line.empty() || line.size() >= size) return false;
    std::memcpy(out, line.c_str(), line.size() + 1);
    return true;
}
