#include "functions/remote_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "functions/function_table.h"
#include "functions/remote_dispatch.h"
#include "zorcore/command_fifo.h"
#include "zorcore/dirs.h"

RemoteCommand* gRemoteCommand = nullptr;

static bool gRemoteCommandRunning = false;
static bool gAllowRemoteCmdBefore = false;

// The FIFO must live in a folder only this user can enter, so that nobody
// else can replace it or read the commands.
static bool FifoFolderIsPrivate(const char* fifoPath) {
    std::string folder(fifoPath);
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    folder.resize(slash);
    return ZorEnsurePrivateDir(folder.c_str());
}

void RemoteCommand::Open() {
    fd = -1;
    path[0] = '\0';
    if (!GetZorWMFIFOName(gDisplay, path, sizeof path) || !path[0]) {
        LogMessage("ERROR: no path for the command FIFO");
        path[0] = '\0';
        return;
    }
    if (!FifoFolderIsPrivate(path)) {
        LogMessage("ERROR: folder of '%s' is not private, command FIFO disabled", path);
        return;
    }
    // The FIFO is made and opened under a temporary name and then renamed
    // into place: a writer that finds it at its path always finds it read
    // (a non-blocking open for writing fails while nobody reads).
    std::string made = std::string(path) + ".new";
    unlink(made.c_str());
    if (mkfifo(made.c_str(), 0600) != 0) {
        LogMessage("ERROR: mkfifo(%s,0600): %s", path, strerror(errno));
        return;
    }
    int d = open(made.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (d < 0) {
        LogMessage("ERROR: open '%s': %s", path, strerror(errno));
        unlink(made.c_str());
        return;
    }
    // What was opened must be the FIFO just made: ours, not open to others.
    struct stat st;
    if (fstat(d, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        LogMessage("ERROR: open '%s': not a private FIFO of this user", path);
        close(d);
        unlink(made.c_str());
        return;
    }
    // Whatever lay at the path (a stale FIFO or file of an earlier run) is
    // replaced in one step.
    if (rename(made.c_str(), path) != 0) {
        LogMessage("ERROR: rename '%s': %s", path, strerror(errno));
        close(d);
        unlink(made.c_str());
        return;
    }
    fd = d;
}

void RemoteCommand::Close() {
    if (carryLen > 0 || dropping) LogMessage("incomplete remote command is discarded");
    carryLen = 0;
    dropping = false;
    if (fd == -1) return;
    close(fd);
    fd = -1;
    if (path[0] && unlink(path) != 0)
        LogMessage("RemoteCommand: unlink '%s': %s", path, strerror(errno));
}

void RemoteCommand::Read() {
    if (fd < 0) return;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            LogMessage("RemoteCommand: read: %s", strerror(errno));
        return;
    }
    if (n == 0) return;

    // Remote commands are off while the lines of this chunk run, so that a
    // loop nested inside a command does not read the FIFO; afterwards the
    // setting gets back the value it had. The main loop reads the FIFO only
    // while they are allowed (it may have switched them off around this call
    // already), so an exit inside a command saves them as allowed.
    bool nested = gRemoteCommandRunning;
    bool before = AllowRemoteCmd;
    if (!nested) {
        gAllowRemoteCmdBefore = true;
        gRemoteCommandRunning = true;
    }
    AllowRemoteCmd = false;

    // A line may arrive in several chunks: its start waits in `carry` until
    // its newline comes. A line that outgrows the limit is dropped whole, up
    // to its newline, with one log line.
    const char* p = buf;
    const char* end = buf + n;
    bool gone = false;
    while (p < end && !gone) {
        const char* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        size_t len = static_cast<size_t>((nl ? nl : end) - p);
        if (!dropping) {
            if (carryLen + len >= kCommandLineMax) {
                LogMessage("too long remote command; command must be terminated by '\n'");
                dropping = true;
                carryLen = 0;
            } else {
                std::memcpy(carry + carryLen, p, len);
                carryLen += len;
            }
        }
        p += len;
        if (!nl) break;
        ++p;
        if (dropping) {
            dropping = false;
            continue;
        }
        std::string line(carry, carryLen);
        carryLen = 0;
        Execute(line.data());
        // A command may end the FIFO (exit, restart): nothing of it is left.
        gone = gRemoteCommand != this;
    }

    AllowRemoteCmd = before;
    if (!nested) gRemoteCommandRunning = false;
}

bool RemoteCommandRunning() { return gRemoteCommandRunning; }

void RestoreAllowRemoteCmd() {
    if (gRemoteCommandRunning) AllowRemoteCmd = gAllowRemoteCmdBefore;
}

void RemoteCommand::Execute(char* line) {
    if (!line) return;
    char* arg = std::strchr(line, ' ');
    if (arg) *arg++ = '\0';
    const char* name = line;

    const int64_t* found = (gFuncNameHash && name[0]) ? gFuncNameHash->Find(name) : nullptr;
    if (!found) {
        if (std::strcmp(name, "ZORWM_FUNC_LIST") == 0) {
            LogMessage("Available functions: ");
            PrintFunctionNames("    ", "\n");
        } else {
            LogMessage("invalid function name: '%s'", name);
        }
        return;
    }
    int64_t number = *found;
    if (number < 0 || number > 192) {
        LogMessage("not supported command '%s' as a remote command", name);
        return;
    }
    if (!DispatchRemoteFunction(static_cast<uint32_t>(number), arg))
        LogMessage("not supported command '%s' as a remote command", name);
}

void StartRemoteCommand() {
    if (!AllowRemoteCmd || gRemoteCommand) return;
    gRemoteCommand = new RemoteCommand;
    gRemoteCommand->Open();
    if (gRemoteCommand->fd < 0) {
        gRemoteCommand->Close();
        delete gRemoteCommand;
        gRemoteCommand = nullptr;
        AllowRemoteCmd = false;
    }
}
