/*
 * Replaces a file through a temporary one, with each step chained on the success of those before
 * it. The first failure skips the remaining steps except close, and the temporary file is then
 * removed.
 */
#include "core/atomic_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

bool WriteAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so the caller is given a reason here.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

mode_t ModeFor(const std::string& path, mode_t newFileMode) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is put back at once.
    mode_t mask = umask(0);
    umask(mask);
    return newFileMode & ~mask;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t newFileMode) {
    if (path.empty()) {
        errno = EINVAL;
        return false;
    }
    // A hidden name in the same folder: the rename stays on one file system
    // and folder readers skip the file while it is written.
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string tmpl = dir + "/.dar-od-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file with owner-only access, and fchmod ignores the umask, which is why
    // ModeFor subtracts it.
    bool ok = fchmod(fd, ModeFor(path, newFileMode)) == 0;
    ok = ok && WriteAll(fd, text);
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even after a failure.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        int err = errno;
        unlink(name.data());
        errno = err;
    }
    return ok;
}
