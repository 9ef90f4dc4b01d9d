#include "core/launch_helpers.h"

#include <X11/Xlib.h>
#include <sys/wait.h>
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

int MakeDirectory(const char* path, struct stat* st, mode_t mode) {
    struct stat local;
    struct stat* out = st ? st : &local;
    if (!path || !*path) return -1;
    if (stat(path, out) == 0) return 0;
    if (mkdir(path, mode) != 0) {
        // Missing parents: mkdir -p, with the path as an argument of its
        // own (no shell).
        pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/mkdir", "mkdir", "-p", "--", path, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (stat(path, out) != 0) LogMessage("Can't create dir %s", path);
    }
    return stat(path, out);
}

FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

void TouchFileLater(const char* path, int delaySeconds) {
    if (!path) return;
    std::string line;
    if (delaySeconds >= 1) line = "sleep " + std::to_string(delaySeconds) + "; ";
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
    attrs.override_redirect = True;
    attrs.background_pixmap = None;
    attrs.backing_store = NotUseful;
    attrs.save_under = False;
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
    const char* colon = std::strrchr(name, ':');
    std::string host(name, static_cast<size_t>(colon - name));
    return !host.empty() && host == gHostName;
}
