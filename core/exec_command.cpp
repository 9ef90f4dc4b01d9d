#include "core/exec_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/child_reaper.h"
#include "core/command_prefix.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/launch_record.h"
#include "core/launch_script.h"
#include "core/log.h"
#include "core/session_env.h"
#include "core/shell_word.h"
#include "core/spawn.h"
#include "core/startup_notify.h"
#include "core/text.h"
#include "zorcore/dirs.h"
#include "zorcore/messages.h"
#include "zorcore/paths.h"

SelectionProvider gLaunchSelectionProvider = nullptr;
LaunchErrorReporter gLaunchErrorReporter = nullptr;

static void ForgetAll();
void ForgetLaunchedChildren() { ForgetAll(); }

namespace {

constexpr size_t kMaxCommand = 16383;
// A shell that ends with 126 or 127 this soon after the start could not
// execute the program.
constexpr long kEarlyExitMs = 2000;

// A child the launcher watches until it ends.
struct LaunchedChild {
    pid_t pid;
    struct timespec started;
    bool viaShell;
    std::string command;
};

// Every child still watched; the list owns the records.
class LaunchedChildList : public List<LaunchedChild> {
public:
    ~LaunchedChildList() { Clear(true, false); }
};
LaunchedChildList gLaunchedChildren;

long MsSince(const struct timespec& t) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1000000;
}

// A launch that came to nothing: no record, no busy cursor of it.
void ForgetLaunch(pid_t pid) {
    DeleteLaunchRecord(FindLaunchRecordByPid(pid));
    if (gLastLaunchPid == pid) ClearBusyState();
}

void OnLaunchedChildExit(pid_t pid, int status, void* data) {
    auto* child = static_cast<LaunchedChild*>(data);
    gLaunchedChildren.Remove(child);
    ReleaseLaunchScript(pid);
    if (child && child->viaShell && WIFEXITED(status) &&
        (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127) &&
        MsSince(child->started) <= kEarlyExitMs) {
        LogMessage("Can't execute '%s'", child->command.c_str());
        ForgetLaunch(pid);
    }
    delete child;
}

// Failures the user is told about: the normal cursor, the log and, unless
// quiet, the error dialog.
void ReportFailure(bool quiet, const char* text) {
    SetRootCursor(kArrowCursor);
    if (quiet || !gLaunchErrorReporter)
        LogMessage("%s", text);
    else
        gLaunchErrorReporter(text);  // logs the text too
}

bool IsTerminalLine(const char* cmd) {
    return StartsWith(cmd, "xterm") || StartsWith(cmd, "/usr/bin/xterm") ||
           StartsWith(cmd, "did-azir") || StartsWith(cmd, "/usr/bin/did-azir");
}

// A chain: ';' followed by at least two more characters.
bool IsChain(const char* cmd) {
    for (const char* p = std::strchr(cmd, ';'); p; p = std::strchr(p + 1, ';'))
        if (p[1] && p[2]) return true;
    return false;
}

bool IsQuietProgram(const char* program) {
    static const char* const kNames[] = {
        "xrefresh", "xsetroot", "riv-iduzeduve", "xset",      "xkbset", "mv", "cp",
        "rm",       "ln",       "amixer",        "duz-ezavez"};
    const char* base = program;
    if (program[0] == '/') {
        const char* slash = std::strrchr(program, '/');
        base = slash + 1;
    }
    for (const char* n : kNames)
        if (!std::strcmp(base, n)) return true;
    return false;
}

// True when the shell would do nothing with the line but split it into
// words: then the program is executed directly.
bool NeedsShell(const char* cmd, char* const* argv) {
    if (std::strpbrk(cmd, "$`\\|&;<>(){}*?[]~#!\n\r")) return true;
    return std::strchr(argv[0], '=') != nullptr;
}

struct Argv {
    char** v = nullptr;
    int count = 0;
    ~Argv() { FreeArgVector(v); }
};

// When the display manager keeps the session's log, a log grown past the
// limit is emptied before a program is started.
void TruncateSessionLog() {
    if (!gDmAvailable) return;
    const char* home = GetZorDir(ZOR_DIR_HOME);
    std::string log = std::string(home ? home : "") + "/.xsession-errors";
    struct stat st;
    if (stat(log.c_str(), &st) == 0 && st.st_size >= 100000001 && truncate(log.c_str(), 0) == 0)
        LogMessage("log file %s was truncated due to size limit", log.c_str());
}

}  // namespace

static void ForgetAll() {
    while (gLaunchedChildren.head) {
        LaunchedChild* child = gLaunchedChildren.head->item;
        gLaunchedChildren.Unlink(gLaunchedChildren.head);
        UnwatchChild(child->pid);
        delete child;
    }
}

// Starts the parsed command; the program must exist first. line: the
// command as text (messages, and the shell's line); script: the launch
// script it runs (null: none). With argvOnly the words reach the program
// as they are and no shell ever reads the line.
static pid_t StartLaunch(const std::string& line, char* const* argv, const char* script,
                         bool needsShell, bool argvOnly, const LaunchTarget& target,
                         const char* workDir, bool quiet, bool notify) {
    char fullPath[4096] = "";
    const char* program = argv[0];
    struct stat st;
    bool found = program[0] == '/' ? stat(program, &st) == 0
                                   : FindFileInPATH(program, fullPath, sizeof fullPath);
    if (program[0] == '/') std::snprintf(fullPath, sizeof fullPath, "%s", program);
    if (!found) {
        char text[4200];
        std::snprintf(text, sizeof text, GetZorWMMessage(52, "Can't find '%s'"), program);
        ReportFailure(quiet, text);
        if (script) DiscardLaunchScript(script);
        return -1;
    }
    if (notify && IsQuietProgram(program)) notify = false;
    const bool viaShell = script || needsShell;
    // An argument vector given as it is never goes to the shell as a line.
    const std::string shellLine = "exec " + line;
    const char* shellText = argvOnly ? nullptr : shellLine.c_str();
    TruncateSessionLog();
    // A script is read by sh, so that a run folder mounted without the
    // right to execute still serves; a line for the shell goes to the
    // user's shell.
    const char* shell = gShell && *gShell ? gShell : "/bin/bash";
    const char* scriptArgv[] = {"/bin/sh", script, nullptr};
    const char* shellArgv[] = {shell, "-c", shellText, nullptr};
    const char* const* childArgv = const_cast<const char* const*>(argv);
    ChildSetup setup;
    setup.workDir = workDir;
    setup.launch = true;
    if (script)
        childArgv = scriptArgv;
    else if (viaShell && shellText)
        childArgv = shellArgv;
    else
        setup.program = fullPath;
    int execError = 0;
    pid_t pid = SpawnProgram(childArgv, setup, &execError);
    if (pid < 0 && !execError) {
        if (script) DiscardLaunchScript(script);
        return -1;
    }

    // A child that runs through a shell (a script is one) is watched for
    // the shell's early exit, and a script is removed when its child ends.
    if (pid > 0 && viaShell) {
        auto* child = new LaunchedChild{pid, {}, viaShell, line};
        clock_gettime(CLOCK_MONOTONIC, &child->started);
        if (WatchChild(pid, OnLaunchedChildExit, child))
            gLaunchedChildren.InsertTail(child);
        else
            delete child;
    }
    if (script) {
        if (pid > 0)
            AssignLaunchScript(script, pid);
        else
            DiscardLaunchScript(script);
    }

    if (pid < 0) {
        LogMessage("Can't execute '%s'", line.c_str());
        SetRootCursor(kArrowCursor);
        return 0;
    }
    if (notify) {
        StartBusyState();
        LaunchRecord* record = new LaunchRecord(
            target.pageX, target.pageY, target.title.empty() ? program : target.title.c_str(),
            gHostName, pid, time(nullptr));
        gLaunchRecords.InsertTail(record);
        AnnounceLaunch(record->startupId);
        gLastLaunchPid = pid;
    }
    std::snprintf(gLastLaunchProgram, sizeof gLastLaunchProgram, "%s", fullPath);
    return pid;
}

pid_t ExecCommand(const char* command, const char* workDir, bool quiet, bool notify) {
    return ExecCommandWithFiles(command, workDir, quiet, notify, nullptr);
}

pid_t ExecCommandWithFiles(const char* command, const char* workDir, bool quiet, bool notify,
                           const List<char>* files) {
    if (!command || !*command) {
        ReportFailure(quiet, GetZorWMMessage(50, "There isn't executable for this item"));
        return -1;
    }
    std::string cmd = RewriteTemplateCommand(command);
    ExpandSelectionCodes(&cmd, files);
    StripUnfilledCodes(&cmd);

    if (StartsWith(cmd.c_str(), "EXEC ")) {
        ExecReplacingWm(cmd.c_str() + 5);
        return -1;
    }
    LaunchTarget target;
    if (StartsWith(cmd.c_str(), "PAGE") && !ParsePagePrefix(&cmd, &target)) return -1;

    if (cmd.size() + 5 > kMaxCommand) {
        LogMessage("too long command string: '%s'", cmd.c_str());
        return -1;
    }

    char script[4096] = "";
    bool isScript = false;
    if (IsChain(cmd.c_str()) && !IsTerminalLine(cmd.c_str())) {
        if (WriteLaunchScript(cmd.c_str(), script, sizeof script)) {
            isScript = true;
        } else {
            LogMessage("Can't create '%s'", script);
            script[0] = '\0';
        }
    }
    // The script's path is one word, whatever the run folder is called.
    const std::string line = isScript ? ShellQuoteWord(script) : cmd;

    // The program must exist before anything is started.
    Argv args;
    const char* error = nullptr;
    args.v = MakeArgVector(line.c_str(), &args.count, &error);
    if (!args.v || args.count < 1) {
        LogMessage("Can't parse cmd line %s, error:%s", line.c_str(), error ? error : "");
        ReportFailure(quiet, GetZorWMMessage(77, "Can't parse command line"));
        if (isScript) DiscardLaunchScript(script);
        return -1;
    }
    return StartLaunch(line, args.v, isScript ? script : nullptr, NeedsShell(line.c_str(), args.v),
                       false, target, workDir, quiet, notify);
}

pid_t ExecArgv(const char* const argv[], const char* workDir, bool quiet, bool notify) {
    if (!argv || !argv[0] || !argv[0][0]) {
        ReportFailure(quiet, GetZorWMMessage(50, "There isn't executable for this item"));
        return -1;
    }
    std::string line;
    for (const char* const* a = argv; *a; ++a) {
        if (!line.empty()) line += ' ';
        line += ShellQuoteWord(*a);
    }
    return StartLaunch(line, const_cast<char* const*>(argv), nullptr, false, true, LaunchTarget{},
                       workDir, quiet, notify);
}
