// Where the window manager's command FIFO lives and how a line gets into it.
#include "zorcore/command_fifo.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zorcore/platform_log.h"

namespace {

// "host:number.screen" -> "number" for a local display, "host_number" else,
// with every byte outside [A-Za-z0-9._-] replaced so the name stays one
// plain file name.
std::string DisplayTag(const char* name) {
    std::string d = name && *name ? name : ":0";
    size_t colon = d.rfind(':');
    std::string host = colon == std::string::npos ? "" : d.substr(0, colon);
    std::string num = colon == std::string::npos ? d : d.substr(colon + 1);
    size_t dot = num.find('.');
    if (dot != std::string::npos) num.erase(dot);
    if (host == "unix") host.clear();
    std::string tag = host.empty() ? num : host + "_" + num;
    for (char& c : tag) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_';
        if (!ok) c = '_';
    }
    if (tag.empty() || tag[0] == '.') tag.insert(0, "_");
    return tag;
}

const char* NameOf(Display* dpy) {
    if (dpy) return DisplayString(dpy);
    const char* env = std::getenv("DISPLAY");
    return env && *env ? env : ":0";
}

}  // namespace

std::string ZorWMFIFOFolder() {
    // The folder depends on the user alone, never on the environment: a
    // program of the user started from cron, su or an ssh login (without
    // or with another XDG_RUNTIME_DIR) finds the FIFO of the display too.
    char runtime[64];
    std::snprintf(runtime, sizeof runtime, "/run/user/%u", (unsigned)getuid());
    struct stat st;
    if (lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
        return std::string(runtime) + "/dar-od";
    char tmp[64];
    std::snprintf(tmp, sizeof tmp, "/tmp/dar-od-%u", (unsigned)getuid());
    return tmp;
}

bool GetZorWMFIFONameFor(const char* displayName, char* buf, size_t size) {
    if (!buf || size == 0) return false;
    buf[0] = '\0';
    const std::string folder = ZorWMFIFOFolder();
    int n = std::snprintf(buf, size, "%s/zorwm-%s.fifo", folder.c_str(),
                          DisplayTag(displayName).c_str());
    if (n < 0 || (size_t)n >= size) {
        buf[0] = '\0';
        return false;
    }
    return true;
}

bool GetZorWMFIFOName(Display* dpy, char* buf, size_t size) {
    return GetZorWMFIFONameFor(NameOf(dpy), buf, size);
}

bool SendCommandToWMFor(const char* displayName, const char* line) {
    if (!line) return false;
    char path[4096];
    if (!GetZorWMFIFONameFor(displayName, path, sizeof path)) return false;
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;  // missing, a link, or nobody reads it (ENXIO)
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid()) {
        ZorLog("refusing %s: not a FIFO of this user", path);
        close(fd);
        return false;
    }
    size_t len = std::strlen(line), done = 0;
    while (done < len) {
        ssize_t w = write(fd, line + done, len - done);
        if (w > 0) {
            done += (size_t)w;
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            // The pipe is full: give the reader a moment, never hang.
            struct pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 2000) > 0 && (p.revents & POLLOUT)) continue;
        }
        break;
    }
    close(fd);
    return done == len;
}

bool SendCommandToWM(Display* dpy, const char* line) {
    return SendCommandToWMFor(NameOf(dpy), line);
}
