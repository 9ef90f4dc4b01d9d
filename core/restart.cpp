/*
 * Replaces the running process with a new one while carrying its command line over. RestartWm
 * picks the program, builds the arguments, logs them and calls execvp. The lock state and the
 * failure count travel as options, so the old ones are dropped before new ones are added;
 * otherwise they would pile up over repeated restarts.
 */
#include "core/restart.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/variables.h"
#include "core/command_line.h"
#include "core/exit_hooks.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "zorcore/dirs.h"

static constexpr int kMaxCopiedArguments = 16;

std::string RestartProgram(const char* argv0, bool* replaced) {
    if (replaced) *replaced = false;
    const char* path = argv0 ? argv0 : "";
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    // Only the start of the base name counts, so "/opt/dar-od-test" passes. The path is returned
    // whole, not just its base name.
    if (std::strncmp(base, "dar-od", 6) == 0 || std::strncmp(base, "x-session-manager", 17) == 0)
        return path;
    if (replaced) *replaced = true;
    return std::string(GetZorBinDir()) + "/dar-od";
}

// Example: "dar-od -c 2 -d :1 --exec foo" with failure count 3 becomes "dar-od -d :1 -r -c 3
// --exec foo".
std::vector<std::string> BuildRestartArguments(int argc, const char* const* argv, bool noParse,
                                               int failureCount, bool locked) {
    // Everything from "--exec"/"--execOnly" on belongs to the program it
    // names: it is copied as it is, after the restart's own options.
    int marker = argc;
    for (int i = 1; i < argc && argv[i]; ++i)
        if (!std::strcmp(argv[i], "--exec") || !std::strcmp(argv[i], "--execOnly")) {
            marker = i;
            break;
        }
    std::vector<std::string> out;
    int copied = 0;
    // The limit counts copied words, not dropped ones, and the words from the marker on share it.
    for (int i = 0; i < marker && argv[i] && copied < kMaxCopiedArguments; ++i) {
        const char* a = argv[i];
        if (i > 0) {
            if (std::strcmp(a, "-r") == 0 || std::strcmp(a, kLockedOption) == 0) continue;
            if (std::strcmp(a, "-c") == 0) {
                // The old count goes with its option, or it would remain as a stray argument.
                // Should this step land on the marker, nothing is lost: the last loop starts at
                // the marker again.
                if (i + 1 < argc) ++i;
                continue;
            }
            if ((std::strcmp(a, "-d") == 0 || std::strcmp(a, "-display") == 0) && i + 1 < argc &&
                argv[i + 1] && argv[i + 1][0] == '-') {
                ++i;
                continue;
            }
        }
        out.emplace_back(a);
        ++copied;
    }
    out.emplace_back("-r");
    // Without configuration the failure count is not handed on.
    if (noParse) {
        out.emplace_back("-n");
    } else if (failureCount > 0) {
        out.emplace_back("-c");
        out.emplace_back(std::to_string(failureCount));
    }
    if (locked) out.emplace_back(kLockedOption);
    for (int i = marker; i < argc && argv[i] && copied < kMaxCopiedArguments; ++i, ++copied)
        out.emplace_back(argv[i]);
    return out;
}

// Display text only: args[0] is left out in favour of the program, and the words are not quoted.
std::string RestartLogLine(const std::string& program, const std::vector<std::string>& args) {
    std::string line = "restart \"" + program + " ";
    for (size_t i = 1; i < args.size(); ++i) line += " " + args[i] + " ";
    line += "\"\n";
    return line;
}

void RestartWm(bool noParse, int failureCount, bool finishFirst) {
    // Read before the finish deletes the locker: a locked screen is locked
    // again by the new process.
    const bool locked = IsScreenLocked();
    // Runs before the limit check, so the finish also happens when the process then ends with 66.
    if (finishFirst) FinishWindowManager(true);
    // A maximum below 1 turns the limit off. With a maximum of 3, count 3 still restarts and count
    // 4 ends.
    if (MaxRestartOnFailureCount >= 1 && MaxRestartOnFailureCount < failureCount) {
        LogMessage("Failure count reaches maximum %d. Start dar-od again.",
                   MaxRestartOnFailureCount);
        std::exit(66);
    }
    bool replaced = false;
    std::string program = RestartProgram(gArgc > 0 ? gArgv[0] : nullptr, &replaced);
    if (replaced) {
        const char* path = gArgc > 0 && gArgv[0] ? gArgv[0] : "";
        const char* slash = std::strrchr(path, '/');
        LogMessage("dar-od's 1st argument is not 'dar-od*' but '%s'", slash ? slash + 1 : path);
    }
    std::vector<std::string> args =
        BuildRestartArguments(gArgc, gArgv, noParse, failureCount, locked);
    std::string line = RestartLogLine(program, args);
    fputs(line.c_str(), stderr);
    fflush(stderr);

    // These pointers refer to the strings in args, which must stay unchanged until execvp; the
    // null ends the vector.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The signal mask survives an exec, so signals blocked here would stay blocked in the new
    // program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Returns only on failure.
    execvp(program.c_str(), argv.data());
    fprintf(stderr, "Assertion failed: file \"%s\", line %d\n", "main", 3311);
    std::exit(1);
}
