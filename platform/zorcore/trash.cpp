// The user's trash after the freedesktop trash specification: files go to
// Trash/files, and Trash/info keeps where each came from.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "zorcore/dirs.h"
#include "zorcore/icon_theme.h"
#include "zorcore/platform_log.h"
#include "zorcore/xdg_base.h"

namespace {

std::string FilesDir() {
    const char* d = GetZorDir(ZOR_DIR_TRASH);
    return d ? d : "";
}

// The info folder is the sibling of the files folder: ".../Trash/files" gives ".../Trash/info".
// Without a trash folder the answer is empty, which EnterTrash checks before it creates anything.
std::string InfoDir() {
    std::string f = FilesDir();
    size_t slash = f.rfind('/');
    return slash == std::string::npos ? "" : f.substr(0, slash) + "/info";
}

// Percent-encodes a path for the Path= key (keeps '/' and unreserved bytes).
std::string EncodePath(const std::string& p) {
    std::string out;
    // The unsigned type keeps bytes above 0x7F valid for isalnum and two digits wide in the
    // escape: 0xC3 gives "%C3", which just fills buf with its NUL.
    for (unsigned char c : p) {
        if (isalnum(c) || std::strchr("/-_.~", c)) {
            out += (char)c;
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Reverses EncodePath. A '%' without two hex digits after it is kept as it is, so a path written
// without escapes also comes through.
std::string DecodePath(const std::string& p) {
    std::string out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 2 < p.size() && isxdigit((unsigned char)p[i + 1]) &&
            isxdigit((unsigned char)p[i + 2])) {
            out += (char)std::strtol(p.substr(i + 1, 2).c_str(), nullptr, 16);
            i += 2;
        } else {
            out += p[i];
        }
    }
    return out;
}

// Works depth first, since rmdir takes only empty folders. It goes on after a failure and removes
// what it can, but then answers false. A path that is already gone counts as removed.
bool RemoveTree(const std::string& path) {
    struct stat st;
    // lstat keeps a link to a folder from being taken for the folder: the link is unlinked and its
    // target is left alone.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        DIR* d = opendir(path.c_str());
        if (!d) return false;
        bool ok = true;
        while (struct dirent* e = readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            // The call stands before "&& ok" so that it still runs after an earlier failure.
            ok = RemoveTree(path + "/" + e->d_name) && ok;
        }
        closedir(d);
        return rmdir(path.c_str()) == 0 && ok;
    }
    return unlink(path.c_str()) == 0;
}

// Renames without ever replacing what is at the target.
bool NoReplaceRename(const std::string& from, const std::string& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

// The info file must hold a full path, because restoreFromTrash refuses one that doesn't start
// with '/'. When the current folder can't be read, the path comes back unchanged.
std::string Absolute(const char* path) {
    if (path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

// A files folder that can't be opened, for instance because nothing was trashed yet, counts as
// empty.
bool ZorTrash::isEmpty() {
    DIR* d = opendir(FilesDir().c_str());
    if (!d) return true;
    bool empty = true;
    while (struct dirent* e = readdir(d)) {
        // The folder's own .directory is not trash; a trashed dot file is.
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..") ||
            !std::strcmp(e->d_name, ".directory"))
            continue;
        empty = false;
        break;
    }
    closedir(d);
    return empty;
}

namespace {

// Puts src into the trash under a free name, with its info file: by
// renaming it, or, with copy (the original stays), by preparing there the
// copy that the caller runs. False when it failed.
bool EnterTrash(const char* path, ZorTrash::Copy* copy) {
    if (!path || !*path) return false;
    std::string files = FilesDir(), info = InfoDir();
    if (files.empty() || info.empty() || !ZorMakeDirs(files, 0700) || !ZorMakeDirs(info, 0700))
        return false;
    std::string src = Absolute(path);
    while (src.size() > 1 && src.back() == '/') src.pop_back();
    std::string base = src.substr(src.rfind('/') + 1);
    // The root folder leaves an empty base here, so it is refused along with "." and "..".
    if (base.empty() || base == "." || base == "..") return false;
    struct stat st;
    // lstat lets a link whose target is missing go into the trash too.
    if (lstat(src.c_str(), &st) != 0) return false;
    // Reserve a name through its info file, created exclusively.
    for (int n = 0; n < 10000; ++n) {
        // The first try keeps the plain name, later ones add a number: "a.txt", "a.txt.1",
        // "a.txt.2".
        std::string name = n == 0 ? base : base + "." + std::to_string(n);
        std::string infoPath = info + "/" + name + ".trashinfo";
        // O_EXCL makes the creation itself the reservation: of two processes that want the same
        // name, one gets EEXIST and moves on to the next number.
        int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        char date[32];
        time_t now = time(nullptr);
        struct tm tm;
        localtime_r(&now, &tm);
        strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
        std::string text =
            "[Trash Info]\nPath=" + EncodePath(src) + "\nDeletionDate=" + date + "\n";
        // A short write counts as a failure, as does an error reported by close, so nothing is
        // moved without a complete record of its origin.
        bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
        ok = close(fd) == 0 && ok;
        std::string target = files + "/" + name;
        struct stat existing;
        if (ok && lstat(target.c_str(), &existing) == 0) {
            // A file without its info file holds the name: try the next.
            unlink(infoPath.c_str());
            continue;
        }
        if (ok && !copy && NoReplaceRename(src, target)) return true;
        // Saved at once because unlink and the logging below may change errno; it is put back
        // before returning for the caller to read.
        int err = errno;
        if (ok && copy) {
            // cp keeps links as links and copies folders whole.
            *copy = ZorTrash::Copy{infoPath, target, {"/bin/cp", "-a", "--", src, target}};
            return true;
        }
        // Gives the reserved name back, since no file came to stand behind it.
        unlink(infoPath.c_str());
        // A rename can't cross file systems; beginCopyToTrash is the way that can.
        if (err == EXDEV) ZorLog("can't move %s to the trash: another file system", src.c_str());
        errno = err;
        return false;
    }
    return false;
}

}  // namespace

bool ZorTrash::moveToTrash(const char* path) { return EnterTrash(path, nullptr); }

bool ZorTrash::beginCopyToTrash(const char* path, Copy* copy) {
    return copy && EnterTrash(path, copy);
}

// status is the raw value from wait or waitpid, not a plain exit code. Success needs a normal exit
// with 0 and a target that exists; otherwise the info file is removed and errno is set to EIO.
bool ZorTrash::endCopyToTrash(const Copy& copy, int status) {
    struct stat st;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && lstat(copy.target.c_str(), &st) == 0)
        return true;
    unlink(copy.info.c_str());
    errno = EIO;
    return false;
}

bool ZorTrash::restoreFromTrash(const char* path) {
    if (!path || !*path) return false;
    std::string p = path;
    // Only the last component of path counts, so a bare name and a full path into the trash find
    // the same info file.
    std::string name = p.substr(p.rfind('/') == std::string::npos ? 0 : p.rfind('/') + 1);
    std::string infoPath = InfoDir() + "/" + name + ".trashinfo";
    FILE* f = std::fopen(infoPath.c_str(), "r");
    if (!f) return false;
    char line[8192];
    std::string original;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "Path=", 5) != 0) continue;
        original = line + 5;
        // Strips the line end that fgets keeps; left in place, it would become part of the file
        // name.
        original.erase(original.find_last_not_of("\r\n") + 1);
    }
    std::fclose(f);
    original = DecodePath(original);
    if (original.empty() || original[0] != '/') return false;
    struct stat st;
    // This test serves the log message. A file that appears after it is still protected, as
    // NoReplaceRename refuses an existing target.
    if (lstat(original.c_str(), &st) == 0) {
        ZorLog("can't restore %s: %s exists", name.c_str(), original.c_str());
        return false;
    }
    std::string parent = original.substr(0, original.rfind('/'));
    // The original folder may have been deleted since, so it is created again. Its result isn't
    // checked here: without the folder the rename below fails.
    if (!parent.empty()) ZorMakeDirs(parent, 0755);
    std::string src = FilesDir() + "/" + name;
    if (!NoReplaceRename(src, original)) return false;
    // The info file goes only after the move has succeeded, so a failed restore can be tried
    // again.
    unlink(infoPath.c_str());
    return true;
}

// Empties both folders but keeps the folders themselves and their .directory files, which isEmpty
// doesn't count either. A folder that can't be opened is skipped without making the answer false.
bool ZorTrash::cleanAll() {
    bool ok = true;
    for (const std::string& dir : {FilesDir(), InfoDir()}) {
        DIR* d = opendir(dir.c_str());
        if (!d) continue;
        while (struct dirent* e = readdir(d)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
            if (!std::strcmp(e->d_name, ".directory")) continue;
            ok = RemoveTree(dir + "/" + e->d_name) && ok;
        }
        closedir(d);
    }
    return ok;
}
