/*
 * Creates folders in this process, but hands file touching and, where installed, xrefresh to
 * ExecCommand as shell text or a program path. Without xrefresh the screen refresh talks to the X
 * server directly.
 */
#include "core/launch_helpers.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "config/variables.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/shell_word.h"

namespace {

// Every missing folder on the way to path (not path itself), with the mode
// "mkdir -p" gives its parents.
void MakeParents(const char* path) {
    std::string p(path);
    // The search starts at 1 to pass over the root's slash. "/a/b/c" makes "/a", then "/a/b"; for
    // "/a/b/" the last slash ends the loop, so "/a/b" is left to the caller.
    for (size_t slash = p.find('/', 1); slash != std::string::npos;
         slash = p.find('/', slash + 1)) {
        if (slash == p.size() - 1) break;
        std::string part = p.substr(0, slash);
        // A doubled slash, as in "/a//b", would give "/a/" right after "/a".
        if (part.empty() || part.back() == '/') continue;
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

int MakeDirectory(const char* path, struct stat* st, mode_t mode) {
    struct stat local;
    struct stat* out = st ? st : &local;
    if (!path || !*path) return -1;
    if (stat(path, out) == 0) return 0;
    if (mkdir(path, mode) != 0) {
        // Missing parents are made here, as "mkdir -p" would make them,
        // without a child the main loop would have to wait for.
        MakeParents(path);
        // EEXIST means the path appeared after the first stat, which is no failure worth logging;
        // the final stat decides the result.
        if (mkdir(path, mode) != 0 && errno != EEXIST) LogMessage("Can't create dir %s", path);
    }
    return stat(path, out);
}

FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

void TouchFileLater(const char* path, int delaySeconds) {
    if (!path) return;
    std::string line;
    if (delaySeconds >= 1) line = "sleep " + std::to_string(delaySeconds) + "; ";
    // With a delay of 5 the line is "sleep 5; touch -m -c" and the quoted path. Because of -c a
    // missing file is not created.
    line += "touch -m -c " + ShellQuoteWord(path);
    ExecCommand(line.c_str(), nullptr, true, false);
}

void RefreshScreen() {
    if (access("/usr/bin/xrefresh", X_OK) == 0) {
        ExecCommand("/usr/bin/xrefresh", nullptr, true, false);
        return;
    }
    if (!gDisplay) return;
    XSetWindowAttributes attrs{};
    // Override-redirect lets the map go through without a MapRequest. With no background the
    // server paints nothing, and without save-under it is not asked to keep what the window
    // covers, so destroying it exposes the windows below.
    attrs.override_redirect = True;
    attrs.background_pixmap = None;
    attrs.backing_store = NotUseful;
    attrs.save_under = False;
    // X refuses a window of zero width or height, hence at least 1.
    const unsigned w = ZorDesktopWidth > 0 ? static_cast<unsigned>(ZorDesktopWidth) : 1;
    const unsigned h = ZorDesktopHeight > 0 ? static_cast<unsigned>(ZorDesktopHeight) : 1;
    Window win =
        XCreateWindow(gDisplay, gRoot, 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixmap | CWBackingStore | CWSaveUnder, &attrs);
    XMapRaised(gDisplay, win);
    XFlush(gDisplay);
    XDestroyWindow(gDisplay, win);
    XFlush(gDisplay);
}

bool IsDisplayLocal(const char* name) {
    if (!name || !std::strchr(name, ':')) return true;
    if (name[0] == ':' && std::isdigit(static_cast<unsigned char>(name[1]))) return true;
    if (!std::strncmp(name, "localhost", 9) || !std::strncmp(name, "127.", 4)) return true;
    // The last colon ends the host part: "box:0.0" gives "box". An empty host, as in ":x", is not
    // local.
    const char* colon = std::strrchr(name, ':');
    std::string host(name, static_cast<size_t>(colon - name));
    return !host.empty() && host == gHostName;
}
