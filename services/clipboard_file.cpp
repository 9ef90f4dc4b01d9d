/*
 * Turns the manager's stored targets into a flat byte stream and back, and moves that stream to
 * and from disk. Saving goes from contents to records, with atoms replaced by their names because
 * atom numbers hold for a single X server, then to bytes and a temporary file. Loading parses the
 * entire file into a separate list before it touches the manager, so a damaged file leaves the
 * clipboard as it was. Encoder and parser must change together, since the parser insists on the
 * separators and integer width that the encoder writes.
 */
#include "services/clipboard_file.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/x_error_trap.h"
#include "services/clipboard_state.h"

namespace {

// Files beyond this size are not read.
constexpr off_t kMaxFileSize = off_t{256} << 20;
constexpr size_t kMaxNameLine = 254;

// Four bytes in the host's byte order, so the file suits readers of the same endianness.
void PutInt(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// *at must not exceed in.size(), or the unsigned subtraction would wrap. On failure *at stays
// where it was.
bool GetInt(const std::string& in, size_t* at, int32_t* v) {
    if (in.size() - *at < 4) return false;
    std::memcpy(v, in.data() + *at, 4);
    *at += 4;
    return true;
}

bool GetByte(const std::string& in, size_t* at, char c) {
    if (*at >= in.size() || in[*at] != c) return false;
    ++*at;
    return true;
}

// Refuses an empty line as well as one over the limit: 254 bytes before the newline pass, 255 do
// not. *at ends up past the newline, which is not part of *line.
bool GetLine(const std::string& in, size_t* at, std::string* line) {
    size_t nl = in.find('\n', *at);
    if (nl == std::string::npos || nl - *at > kMaxNameLine || nl == *at) return false;
    line->assign(in, *at, nl - *at);
    *at = nl + 1;
    return true;
}

// The trap absorbs the X error for an atom the server does not know, and the result is then empty,
// just as for None.
std::string AtomName(Display* dpy, Atom a) {
    if (a == None) return "";
    XErrorTrap trap(dpy);
    char* name = XGetAtomName(dpy, a);
    std::string s = name ? name : "";
    if (name) XFree(name);
    return s;
}

}  // namespace

// A record with target and type "STRING", format 8 and data "hi" takes 28 bytes: 4+1 for the
// length, 7+7 for the names, 4+1 for the format, 2 for the data and 2 for the closing newlines.
std::string EncodeClipboardRecords(const std::vector<ClipboardRecord>& records) {
    std::string out;
    for (const ClipboardRecord& r : records) {
        PutInt(out, static_cast<int32_t>(r.data.size()));
        out += '\n';
        out += r.target;
        out += '\n';
        out += r.type;
        out += '\n';
        PutInt(out, r.format);
        out += '\n';
        out += r.data;
        out += "\n\n";
    }
    return out;
}

bool ParseClipboardRecords(const std::string& bytes, std::vector<ClipboardRecord>* out) {
    std::vector<ClipboardRecord> records;
    size_t at = 0;
    int32_t length = 0;
    // Fewer than four bytes left, or a length below 1, is a normal end and not damage. Empty input
    // therefore succeeds with no records, which is why the loader also tests for an empty list.
    while (GetInt(bytes, &at, &length) && length >= 1) {
        ClipboardRecord r;
        int32_t format = 0;
        if (!GetByte(bytes, &at, '\n') || !GetLine(bytes, &at, &r.target) ||
            !GetLine(bytes, &at, &r.type) || !GetInt(bytes, &at, &format) ||
            !GetByte(bytes, &at, '\n'))
            return false;
        // Format 32 data is kept as Xlib's long items, so on a 64-bit system a length of 12 is
        // refused and 16 passes.
        const size_t unit = format == 8 ? 1 : format == 16 ? 2 : format == 32 ? sizeof(long) : 0;
        if (unit == 0 || static_cast<size_t>(length) % unit != 0) return false;
        // Checked before the copy; the 2 stands for the two newlines that must follow the data.
        if (bytes.size() - at < static_cast<size_t>(length) + 2) return false;
        r.format = format;
        r.data.assign(bytes, at, static_cast<size_t>(length));
        at += static_cast<size_t>(length);
        if (!GetByte(bytes, &at, '\n') || !GetByte(bytes, &at, '\n')) return false;
        records.push_back(std::move(r));
    }
    *out = std::move(records);
    return true;
}

// The temporary file lies in the target's own directory because rename replaces a file atomically
// just within one filesystem. A reader thus finds the old content or the new, not a half-written
// mix.
bool WriteClipboardFile(const std::string& path, const std::string& bytes) {
    const size_t slash = path.rfind('/');
    std::string tmpl = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
                       "/.clipboard-XXXXXX";
    // mkstemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());  // mode 0600
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is repeated, and a short one continues from the new offset.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            ok = false;
        else
            done += static_cast<size_t>(w);
    }
    // close stands first so that the descriptor is released after a failed write too; its own
    // failure also counts, as it can report a late write error.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(name.data(), path.c_str()) != 0) {
        unlink(name.data());
        return false;
    }
    return true;
}

bool SaveClipboardToFile(ClipboardManager* m) {
    // Cleared before the first return, since LoadClipboardFromFile refuses to run while the flag
    // is set.
    m->savingToFile = false;
    if (m->contents.empty()) {
        LogMessage("No clipboard contents to save");
        return false;
    }
    std::vector<ClipboardRecord> records;
    for (const TargetRef& c : m->contents) {
        if (c->data.empty()) continue;  // a length below 1 would end the file
        ClipboardRecord r;
        r.target = AtomName(m->display, c->target);
        r.type = AtomName(m->display, c->type);
        // The parser rejects an empty name line, so one nameless record would make the whole file
        // unreadable.
        if (r.target.empty() || r.type.empty()) continue;
        r.format = c->format;
        r.data.assign(reinterpret_cast<const char*>(c->data.data()), c->data.size());
        records.push_back(std::move(r));
    }
    if (records.empty()) {
        LogMessage("No clipboard contents to save");
        return false;
    }
    const std::string path = ClipboardOwnFile();
    if (!WriteClipboardFile(path, EncodeClipboardRecords(records))) {
        LogMessage("Can't create %s", path.c_str());
        return false;
    }
    return true;
}

bool LoadClipboardFromFile(ClipboardManager* m, const std::string& path) {
    if (m->savingToFile) {
        LogMessage("Can't restore clipboard from file during saving, try again later");
        return false;
    }
    // O_NOFOLLOW makes open fail when the last path component is a symbolic link.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    // Checked on the open descriptor, so the file tested is the one read. A freshly created, empty
    // clipboard file is turned away here; 17 bytes is the smallest size that passes.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 16 ||
        st.st_size > kMaxFileSize) {
        close(fd);
        LogMessage("Clipboard file '%s' not loaded: too small or too large", path.c_str());
        return false;
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    // The file can shrink after fstat. Reading then stops early, the buffer is cut to what
    // arrived, and the parser judges the rest.
    while (done < bytes.size()) {
        ssize_t r = read(fd, &bytes[done], bytes.size() - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    close(fd);
    bytes.resize(done);
    std::vector<ClipboardRecord> records;
    if (!ParseClipboardRecords(bytes, &records) || records.empty()) {
        LogMessage("Clipboard file '%s' not loaded: damaged", path.c_str());
        return false;
    }
    // From here on the old contents are gone, so every check that can reject the file has to come
    // earlier. A save still in progress is ended as failed.
    ClipboardFreeContents(m);
    if (m->requestor != None) ClipboardFinishSave(m, false);
    for (ClipboardRecord& r : records) {
        auto d = std::make_shared<TargetData>();
        d->target = XInternAtom(m->display, r.target.c_str(), False);
        d->type = XInternAtom(m->display, r.type.c_str(), False);
        d->format = r.format;
        d->data.assign(r.data.begin(), r.data.end());
        // Inserting at the front reverses the file order: records A, B, C become C, B, A. If a
        // target occurs twice, the later record is found first.
        m->contents.insert(m->contents.begin(), std::move(d));
    }
    return true;
}
