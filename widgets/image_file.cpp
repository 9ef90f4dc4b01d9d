/*
 * Checks and reads picture files and turns picture names into paths. CheckImageFile and
 * ReadImageFile both go through OpenChecked, so they accept the same files: regular ones up to
 * kMaxImageFileBytes. On success OpenChecked hands over an open descriptor that its caller must
 * close.
 */
#include "widgets/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zorcore/dirs.h"

namespace {

ImageFileResult OpenChecked(const char* path, int* fdOut, off_t* size) {
    *fdOut = -1;
    if (!path || !*path) return IMAGE_FILE_CANNOT_OPEN;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, before the type check can
    // refuse it.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == EISDIR ? IMAGE_FILE_NOT_REGULAR : IMAGE_FILE_CANNOT_OPEN;
    struct stat st;
    // Asking the descriptor, not the path, checks the very file that will be read.
    if (fstat(fd, &st) != 0) {
        close(fd);
        return IMAGE_FILE_READ_ERROR;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return IMAGE_FILE_NOT_REGULAR;
    }
    if (st.st_size > kMaxImageFileBytes) {
        close(fd);
        return IMAGE_FILE_TOO_BIG;
    }
    if (size) *size = st.st_size;
    *fdOut = fd;
    return IMAGE_FILE_OK;
}

}  // namespace

ImageFileResult CheckImageFile(const char* path, off_t* size) {
    int fd;
    ImageFileResult r = OpenChecked(path, &fd, size);
    if (fd >= 0) close(fd);
    return r;
}

ImageFileResult ReadImageFile(const char* path, std::string* out) {
    int fd;
    off_t size = 0;
    ImageFileResult r = OpenChecked(path, &fd, &size);
    if (r != IMAGE_FILE_OK) return r;
    out->assign(static_cast<size_t>(size), '\0');
    size_t got = 0;
    // read may return less than asked, so it is repeated; a signal just retries.
    while (got < out->size()) {
        ssize_t n = read(fd, out->data() + got, out->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // A file that shrank meanwhile counts as an error, and no partial data is left in out.
    if (got != out->size()) {
        out->clear();
        return IMAGE_FILE_READ_ERROR;
    }
    return IMAGE_FILE_OK;
}

// Names not starting with "/" are taken from the images folder.
bool ImagePathFor(const char* name, std::string* out) {
    if (!name) return false;
    if (name[0] == '/') {
        *out = name;
    } else {
        const char* dir = GetZorDir(ZOR_DIR_IMAGES);
        *out = std::string(dir ? dir : "") + "/" + name;
    }
    return out->size() < 4096;
}
