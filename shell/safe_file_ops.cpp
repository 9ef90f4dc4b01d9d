// Copy, move and remove on files, links and trees without following links:
// every step works on the directory entry itself (lstat, O_NOFOLLOW), and a
// replaced target goes through a temporary name and a rename.
#include "shell/safe_file_ops.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The top of a tree has depth 0 and the tests use >, so a folder at depth 256 is still handled and
// one at 257 makes the operation fail.
constexpr int kMaxDepth = 256;

// All names are collected before the caller acts on them, so removing or adding entries cannot
// disturb a running readdir.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    // The callers have already seen a folder here with lstat. Should a link have taken its place
    // since, the open fails instead of listing the link's target.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return names;
    // On success the stream takes over fd and closedir closes it; only after a failure must it be
    // closed by hand.
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return names;
    }
    while (struct dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    return names;
}

// An entry that is already gone counts as removed, also when it vanishes between lstat and unlink.
bool Remove(const std::string& path, int depth) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 || errno == ENOENT;
    if (depth > kMaxDepth) return false;
    bool ok = true;
    // The recursive call stands before && ok, so one failure does not stop the remaining entries
    // from being removed.
    for (const std::string& n : Entries(path)) ok = Remove(path + "/" + n, depth + 1) && ok;
    return rmdir(path.c_str()) == 0 && ok;
}

// A temporary name next to target for a replacing copy.
std::string TempNear(const std::string& target) {
    // For process 42, "/a/b.txt" gives "/a/.b.txt.part42" and a bare "b.txt" gives
    // "./.b.txt.part42". Staying in the target's folder keeps the final rename within one folder,
    // where it can replace the target in one step.
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    return dir + "/." + base + ".part" + std::to_string(getpid());
}

bool CopyFile(const std::string& source, const std::string& target, mode_t mode) {
    int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    const std::string temp = TempNear(target);
    // A leftover of the same name would make the O_EXCL open below fail.
    unlink(temp.c_str());
    // The file stays private to its owner while it is being filled; the source's mode is set only
    // after the data is written.
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        // write may take only part of the buffer, so the rest is offered again. A result of 0
        // counts as failure, or the loop could spin forever.
        for (ssize_t done = 0; done < n && ok;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            done += w > 0 ? w : 0;
        }
        if (!ok) break;
    }
    close(in);
    ok = fchmod(out, mode & 07777) == 0 && ok;
    // close can report a write error that came late, so its result must be known before the rename
    // puts the copy in place.
    ok = close(out) == 0 && ok;
    // The rename replaces a file or a link at the target, never writes
    // through it.
    if (ok && rename(temp.c_str(), target.c_str()) == 0) return true;
    // Until the rename succeeds the old target is untouched; a failure costs only the temporary
    // file.
    unlink(temp.c_str());
    return false;
}

// The link's text is copied as it is, so a relative link resolves from its new folder afterwards.
// symlink cannot replace an existing name, hence the temporary link and the rename.
bool CopyLink(const std::string& source, const std::string& target) {
    char to[4096];
    ssize_t n = readlink(source.c_str(), to, sizeof to - 1);
    if (n < 0) return false;
    to[n] = '\0';
    const std::string temp = TempNear(target);
    unlink(temp.c_str());
    if (symlink(to, temp.c_str()) != 0) return false;
    if (rename(temp.c_str(), target.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}

bool Copy(const std::string& source, const std::string& target, int depth) {
    struct stat st, tt;
    if (lstat(source.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return CopyLink(source, target);
    if (S_ISREG(st.st_mode)) {
        if (lstat(target.c_str(), &tt) == 0 && S_ISDIR(tt.st_mode)) return false;
        return CopyFile(source, target, st.st_mode);
    }
    // Pipes, sockets and devices are refused. That makes the whole copy report false, and
    // MoveNoFollow then keeps the source.
    if (!S_ISDIR(st.st_mode) || depth > kMaxDepth) return false;
    if (lstat(target.c_str(), &tt) == 0) {
        // A link or a file in the way goes; an existing folder takes the tree.
        if (!S_ISDIR(tt.st_mode) && unlink(target.c_str()) != 0) return false;
    }
    // The owner bits are added so that entries can be created inside: a source folder of mode 0500
    // is made as 0700.
    if (mkdir(target.c_str(), (st.st_mode & 07777) | 0700) != 0 && errno != EEXIST) return false;
    // EEXIST is accepted above, so this makes sure that what exists is a real folder and not a
    // link to one.
    if (lstat(target.c_str(), &tt) != 0 || !S_ISDIR(tt.st_mode)) return false;
    bool ok = true;
    for (const std::string& n : Entries(source))
        ok = Copy(source + "/" + n, target + "/" + n, depth + 1) && ok;
    return ok;
}

// The copy holds every entry of the source with the same kind and size.
bool SameTree(const std::string& a, const std::string& b, int depth) {
    struct stat sa, sb;
    if (lstat(a.c_str(), &sa) != 0 || lstat(b.c_str(), &sb) != 0) return false;
    if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) return false;
    // Only the sizes of files are compared, not their contents. Entries found only in b are
    // ignored, since the copy may have gone into a folder that already held others.
    if (S_ISREG(sa.st_mode)) return sa.st_size == sb.st_size;
    if (!S_ISDIR(sa.st_mode)) return true;
    if (depth > kMaxDepth) return false;
    for (const std::string& n : Entries(a))
        if (!SameTree(a + "/" + n, b + "/" + n, depth + 1)) return false;
    return true;
}

}  // namespace

bool RemoveTreeNoFollow(const std::string& path) { return !path.empty() && Remove(path, 0); }

bool CopyTreeNoFollow(const std::string& source, const std::string& target) {
    return !source.empty() && !target.empty() && source != target && Copy(source, target, 0);
}

bool MoveNoFollow(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty() || source == target) return false;
    if (rename(source.c_str(), target.c_str()) == 0) return true;
    // Only a rename across file systems falls back to copying; any other error leaves both sides
    // alone.
    if (errno != EXDEV) return false;
    if (!Copy(source, target, 0) || !SameTree(source, target, 0)) return false;
    // False from here means that the target is complete but part of the source could not be
    // removed.
    return Remove(source, 0);
}
