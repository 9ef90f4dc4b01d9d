/*
 * Works out the XDG base folders from the environment and offers small file operations on top of
 * POSIX calls. The folder functions keep nothing between calls, so a changed variable shows at the
 * next call. Folder lists pass through ZorSplitPathList, which drops entries that aren't absolute.
 * Whole-file reads run from ZorReadLines through ZorReadFile to ZorReadRegularFile, which checks
 * the opened descriptor rather than the path, so the file checked is the file read.
 */
#include "zorcore/xdg_base.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The size test spares the last character: "/usr//" becomes "/usr", but "/" stays "/". An empty
// string comes back empty.
std::string StripSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string EnvDir(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? StripSlashes(v) : fallback;
}

}  // namespace

std::string ZorHome() {
    const char* h = std::getenv("HOME");
    if (h && *h) return StripSlashes(h);
    // The record belongs to the C library and a later lookup may overwrite it, so the folder is
    // copied out at once.
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return StripSlashes(pw->pw_dir);
    return "/";
}

std::string ZorConfigHome() { return EnvDir("XDG_CONFIG_HOME", ZorHome() + "/.config"); }
std::string ZorDataHome() { return EnvDir("XDG_DATA_HOME", ZorHome() + "/.local/share"); }

// The fallback stands in for the whole variable, not for bad entries: a variable holding just
// relative paths gives an empty list. "/a/::b:/c" gives "/a" and "/c". A null env goes straight to
// the fallback.
std::vector<std::string> ZorSplitPathList(const char* env, const char* fallback) {
    const char* v = env ? std::getenv(env) : nullptr;
    std::string s = v && *v ? v : (fallback ? fallback : "");
    std::vector<std::string> out;
    size_t start = 0;
    // The last part sets start to size + 1, which ends the loop. A trailing ':' leads to one more,
    // empty part, which is dropped below.
    while (start <= s.size()) {
        size_t end = s.find(':', start);
        if (end == std::string::npos) end = s.size();
        std::string part = StripSlashes(s.substr(start, end - start));
        if (!part.empty() && part[0] == '/') out.push_back(part);
        start = end + 1;
    }
    return out;
}

std::vector<std::string> ZorDataDirs() {
    std::vector<std::string> v = {ZorDataHome()};
    for (auto& d : ZorSplitPathList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) v.push_back(d);
    return v;
}

std::vector<std::string> ZorConfigDirs() { return ZorSplitPathList("XDG_CONFIG_DIRS", "/etc/xdg"); }

bool ZorIsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ZorIsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ZorMakeDirs(const std::string& path, mode_t mode) {
    // Starting at 1 skips the leading '/': "/a/b" makes "/a", then "/a/b".
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
    }
    // EEXIST also comes when a plain file has the name, so the result is checked here. An empty
    // path skips the loop and fails here too.
    return ZorIsDir(path);
}

bool ZorReadFile(const std::string& path, std::string& text) {
    // The largest size_t serves as "no limit".
    return ZorReadRegularFile(path, text, static_cast<size_t>(-1), nullptr) == 0;
}

int ZorReadRegularFile(const std::string& path, std::string& text, size_t maxBytes,
                       const char** why) {
    text.clear();
    // A failure leaves text empty, even when part of the file was already read. On success why is
    // not written.
    auto fail = [&](int code, const char* reason) {
        if (why) *why = reason;
        text.clear();
        return code;
    };
    // Non-blocking: a FIFO or a device must not stop the reader.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(-1, std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fail(-2, "not a regular file");
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        close(fd);
        return fail(-3, "too large");
    }
    char buf[16384];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may change errno, so the read's error is kept first.
            int err = errno;
            close(fd);
            return fail(-1, std::strerror(err));
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (text.size() + static_cast<size_t>(n) > maxBytes) {
            close(fd);
            return fail(-3, "too large");
        }
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return 0;
}

FILE* ZorOpenRegularFile(const std::string& path, size_t maxBytes, const char** why) {
    // Non-blocking, so that opening a FIFO returns at once.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    const char* reason = nullptr;
    int err = 0;
    if (fd < 0) {
        err = errno;
        reason = err == EISDIR ? "not a regular file" : std::strerror(err);
        if (err == EISDIR) err = EINVAL;
    } else {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            err = errno;
            reason = std::strerror(err);
        } else if (!S_ISREG(st.st_mode)) {
            err = EINVAL;
            reason = "not a regular file";
        } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
            err = EFBIG;
            reason = "too large";
        }
    }
    FILE* f = nullptr;
    if (!reason) {
        int flags = fcntl(fd, F_GETFL);
        // The flag was needed for the open; the stream's user gets ordinary blocking reads.
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        f = fdopen(fd, "r");
        if (!f) {
            err = errno;
            reason = std::strerror(err);
        }
    }
    // Once fdopen succeeds the stream owns the descriptor, so it is closed here just when there is
    // no stream.
    if (!f && fd >= 0) close(fd);
    if (why) *why = reason;
    // Set last, since the calls above may change errno. Success gives 0, and a null reason in why.
    errno = err;
    return f;
}

bool ZorReadLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::string text;
    if (!ZorReadFile(path, text)) return false;
    size_t start = 0;
    // "a\r\n\nb\n" gives "a", "" and "b": empty lines are kept, but a final line end adds none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return true;
}
