#include "core/regular_file.h"

#include <errno.h>

#include "core/log.h"
#include "zorcore/xdg_base.h"

namespace {

// Logs a refusal for what the file is (not for a missing or unreadable
// one); errno stays the caller's reason.
void LogRefused(const char* what, const char* path, const char* why) {
    const int err = errno;
    if (err != EINVAL && err != EFBIG) return;
    LogMessage("%s %s refused: %s", what ? what : "file", path, why ? why : "");
    errno = err;
}

}  // namespace

bool ReadRegularFile(const char* path, size_t maxBytes, std::string* out, const char* what) {
    if (!path || !*path || !out) return false;
    const char* why = nullptr;
    int got = ZorReadRegularFile(path, *out, maxBytes, &why);
    if (got == -2 || got == -3) {
        errno = got == -2 ? EINVAL : EFBIG;
        LogRefused(what, path, why);
    }
    return got == 0;
}

FILE* OpenRegularFile(const char* path, size_t maxBytes, const char* what) {
    if (!path || !*path) return nullptr;
    const char* why = nullptr;
    FILE* f = ZorOpenRegularFile(path, maxBytes, &why);
    if (!f) LogRefused(what, path, why);
    return f;
}
