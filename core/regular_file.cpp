#include "core/regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/log.h"
#include "zorcore/xdg_base.h"

namespace {

// Logs the refusal; errno is left as the caller's reason (err).
void LogRefused(const char* what, const char* path, const char* why, int err) {
    LogMessage("%s %s refused: %s", what ? what : "file", path, why ? why : "");
    errno = err;
}

}  // namespace

bool ReadRegularFile(const char* path, size_t maxBytes, std::string* out, const char* what) {
    if (!path || !*path || !out) return false;
    const char* why = nullptr;
    int got = ZorReadRegularFile(path, *out, maxBytes, &why);
    if (got == -2 || got == -3) LogRefused(what, path, why, got == -2 ? EINVAL : EFBIG);
    return got == 0;
}

FILE* OpenRegularFile(const char* path, size_t maxBytes, const char* what) {
    if (!path || !*path) return nullptr;
    // Non-blocking, so that opening a FIFO returns at once.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == EISDIR) LogRefused(what, path, "not a regular file", EINVAL);
        return nullptr;
    }
    struct stat st;
    const char* why = nullptr;
    int err = 0;
    if (fstat(fd, &st) != 0) {
        err = errno;
        why = std::strerror(err);
    } else if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
        why = "not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        err = EFBIG;
        why = "too large";
    }
    FILE* f = nullptr;
    if (!why) {
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        f = fdopen(fd, "r");
        if (!f) {
            err = errno;
            why = std::strerror(err);
        }
    }
    if (!f) {
        close(fd);
        LogRefused(what, path, why, err);
    }
    return f;
}
