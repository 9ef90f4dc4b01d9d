/*
 * Fills the global option values from the argument vector and prints the texts of the
 * informational options. ParseArguments first looks for the marker --exec or --execOnly, lets
 * JoinExecArguments turn what follows it into one command line, and then reads the options in
 * front of it. Text options are heap copies stored through SetText, so each slot owns its string.
 * The Print functions end the process, and the parser relies on that wherever it calls PrintUsage
 * on bad input.
 */
#include "core/command_line.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "build_config.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/shell_word.h"
#include "zorcore/dirs.h"

char* gRcFileName = nullptr;
bool gQuitOnLastWin = false;
bool gNoParse = false;
bool gRestarted = false;
char* gClientIdOption = nullptr;
bool gRestoreOption = false;
bool gSynchronize = false;
int gFailureCount = 0;
char* gExecProgram = nullptr;
char* gExecOnlyProgram = nullptr;
int gArgc = 0;
char** gArgv = nullptr;

// The old text is freed before the new one is copied, so value must not point into the string that
// the slot holds. A slot may hold only null or memory that free accepts; a null value empties it.
static void SetText(char** slot, const char* value) {
    std::free(*slot);
    *slot = value ? strdup(value) : nullptr;
}

// gDisplayName is cleared along with the options, because ParseArguments writes it too. gArgc and
// gArgv keep their values.
void ResetCommandLineOptions() {
    SetText(&gDisplayName, nullptr);
    SetText(&gRcFileName, nullptr);
    SetText(&gClientIdOption, nullptr);
    SetText(&gExecProgram, nullptr);
    SetText(&gExecOnlyProgram, nullptr);
    gQuitOnLastWin = gNoParse = gRestarted = gRestoreOption = gSynchronize = false;
    gFailureCount = 0;
}

void PrintUsage() {
    static const char* const kLines[] = {
        "Usage:",
        " dar-od [-cfg] [-d display] [-f rcfile] [-id client_id] [-n] [-r]",
        "        [-s] [-v] [long-style options] [-e execfile]",
        "Long-style options:",
        "  --clientid client_id    specify a client ID for session manager",
        "  --config                display compilation options",
        "  --display display_name  specify a display name",
        "  --help                  display this help",
        "  --noparse               parse no configuration files",
        "  --rcfile rcfile_name    specify a main config file",
        "  --exec execfile_name    the last arg to specify a file to exec after dar-od start",
        "  --execOnly execfile_nm  the last arg to specify a file to exec after dar-od start and "
        "close ssion after finish it",
        "  --quitOnLastWin         quit on last window closed",
        "  --restart               start without executing [Startup] section",
        "  --synch                 run dar-od in synchronized mode",
        "  --version               display version information",
        "  ZOR_CHECK_CIFS_HOME_INTERVAL and ZOR_CHECK_CIFS_HOME_TIMEOUT env vars to check ndx home",
        "  ZORWM_DEBUG_GRAB_X, ZORWM_DEBUG_GRAB_KBD, ZORWM_DEBUG_GRAB_MOUS, env vars to check x "
        "server, keyboard, mouse grabbing",
        "Report problems to the dar-od developers.",
    };
    for (const char* line : kLines) std::printf("%s\n", line);
    std::fflush(stdout);
    // Bad input ends here as well, so a wrong option also gives exit code 0. Callers go on as if
    // their check had passed, which makes it essential that this never returns.
    std::exit(0);
}

void PrintVersion() {
    std::printf("dar-od %s\n", DAROD_VERSION);
    std::printf("Window manager and desktop shell for X11.\n");
    std::fflush(stdout);
    std::exit(0);
}

void PrintBuildOptions() {
    // A directory that GetZorDir answers with null is shown as empty text, since printf must not
    // get a null pointer for %s.
    auto dir = [](int n) {
        const char* d = GetZorDir(n);
        return d ? d : "";
    };
    std::printf("Config:\n");
    std::printf("  dar-od base: %s\n", dir(ZOR_DIR_SYSTEM));
    std::printf("  dar-od images: %s\n", dir(ZOR_DIR_IMAGES));
    std::printf("  dar-od sounds: %s\n", dir(ZOR_DIR_SOUNDS));
    std::printf("  dar-od keymaps: %s\n", dir(ZOR_DIR_KEYMAPS));
    std::printf("  dar-od decors: %s\n", dir(ZOR_DIR_DECORATIONS));
    std::printf("  options: [IMLIB2] [SHAPE] [XSMP] [ALSA] [SS] [SSEXT] [RMTCMD]\n");
    std::fflush(stdout);
    std::exit(0);
}

// An argument after the marker is kept as it is when it is empty, begins
// with a quote, or holds only letters, digits and '.'; anything else is
// made one shell word, so that '$', '`' and '"' in it stay plain text.
static bool NeedsQuoting(const char* arg) {
    if (!*arg || *arg == '"' || *arg == '\'') return false;
    for (const char* p = arg; *p; ++p) {
        // Bytes of non-ASCII characters lie outside these ranges, so a name with an accented
        // letter is quoted.
        unsigned char c = static_cast<unsigned char>(*p);
        bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
        if (!plain) return true;
    }
    return false;
}

// For the three arguments xterm, -e and top, only -e goes through ShellQuoteWord, because '-' is
// not a plain character; the words are joined with one blank between them. A count of 0 gives an
// empty line.
std::string JoinExecArguments(int count, char* const* args) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (i) line += ' ';
        line += NeedsQuoting(args[i]) ? ShellQuoteWord(args[i]) : std::string(args[i]);
    }
    return line;
}

// The value of an option that takes one: the next argument, which must be
// among the options. Without one the usage ends the program.
static const char* TakeValue(int* i, int end, char** argv) {
    // end is exclusive and is the marker's index when there is one, so a value is never taken from
    // the command behind the marker. Moving i onto the value makes the caller's loop step over it.
    if (*i + 1 >= end) PrintUsage();
    return argv[++*i];
}

void ParseArguments(int argc, char** argv) {
    if (argc < 2) return;
    int marker = -1;
    // The first match wins, and later arguments belong to the command even if they look like
    // options. In "dar-od -n --exec xterm -e top" the marker is 2, the three arguments from index
    // 3 on are joined, and only -n is read as an option.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--exec") || !std::strcmp(argv[i], "--execOnly")) {
            marker = i;
            break;
        }
    }
    std::string joined;
    bool haveJoined = false;
    if (marker >= 0) {
        // A marker with nothing behind it has no command to run, so the usage ends the program.
        if (marker == argc - 1) PrintUsage();
        joined = JoinExecArguments(argc - marker - 1, argv + marker + 1);
        haveJoined = true;
    }
    const int end = marker >= 0 ? marker : argc;
    for (int i = 1; i < end; ++i) {
        const char* a = argv[i];
        // Each argument reached here must be an option, because TakeValue has already consumed the
        // values. An empty argument fails this test too, and after it a[1] is at worst the
        // terminating zero.
        if (a[0] != '-') PrintUsage();
        if (a[1] == '-') {
            // Names must match exactly, except that the client id option ignores case, so
            // --clientid from the usage text and --clientId both work.
            if (!std::strcmp(a, "--display"))
                SetText(&gDisplayName, TakeValue(&i, end, argv));
            else if (!std::strcmp(a, "--rcfile"))
                SetText(&gRcFileName, TakeValue(&i, end, argv));
            else if (!std::strcmp(a, "--quitOnLastWin"))
                gQuitOnLastWin = true;
            else if (!std::strcmp(a, "--noparse"))
                gNoParse = true;
            else if (!std::strcmp(a, "--restart"))
                gRestarted = true;
            else if (!std::strcmp(a, kLockedOption))
                SetLockHandOver(true);
            else if (!strcasecmp(a, "--clientId"))
                SetText(&gClientIdOption, TakeValue(&i, end, argv));
            else if (!std::strcmp(a, "--restore"))
                gRestoreOption = true;
            else if (!std::strcmp(a, "--synch"))
                gSynchronize = true;
            else if (!std::strcmp(a, "--version"))
                PrintVersion();
            else if (!std::strcmp(a, "--buildopt"))
                PrintBuildOptions();
            else if (!std::strcmp(a, "--help"))
                PrintUsage();
            else if (!std::strcmp(a, "--exec"))
                SetText(&gExecProgram, haveJoined ? joined.c_str() : TakeValue(&i, end, argv));
            else if (!std::strcmp(a, "--execOnly"))
                SetText(&gExecOnlyProgram, haveJoined ? joined.c_str() : TakeValue(&i, end, argv));
            else {
                std::printf("invalid option: %s\n", a);
                PrintUsage();
            }
            // Without this a long option would fall through to the short ones, whose last branch
            // prints the usage and exits.
            continue;
        }
        // An unknown short option leads straight to the usage without being named. The number for
        // -c is read as decimal, and text without leading digits counts as 0.
        if (!std::strcmp(a, "-d"))
            SetText(&gDisplayName, TakeValue(&i, end, argv));
        else if (!std::strcmp(a, "-f"))
            SetText(&gRcFileName, TakeValue(&i, end, argv));
        else if (!std::strcmp(a, "-o"))
            SetText(&gExecOnlyProgram, TakeValue(&i, end, argv));
        else if (!std::strcmp(a, "-q"))
            gQuitOnLastWin = true;
        else if (!std::strcmp(a, "-n"))
            gNoParse = true;
        else if (!std::strcmp(a, "-r"))
            gRestarted = true;
        else if (!std::strcmp(a, "-i") || !strcasecmp(a, "-clientId"))
            SetText(&gClientIdOption, TakeValue(&i, end, argv));
        else if (!std::strcmp(a, "-s") || !std::strcmp(a, "-synch"))
            gSynchronize = true;
        else if (!std::strcmp(a, "-c"))
            gFailureCount = static_cast<int>(std::strtol(TakeValue(&i, end, argv), nullptr, 10));
        else if (!std::strcmp(a, "-v"))
            PrintVersion();
        else if (!std::strcmp(a, "-e")) {
            // The value is taken even when the joined line replaces it, so that i moves past it
            // and the loop does not read it as an option.
            const char* value = TakeValue(&i, end, argv);
            SetText(&gExecProgram, haveJoined ? joined.c_str() : value);
        } else
            PrintUsage();
    }
    // The joined line is stored here only while neither program is set, so a program given earlier
    // with -o keeps its place. The marker picks the slot: "--execOnly xterm" sets gExecOnlyProgram
    // to "xterm".
    if (!gExecProgram && !gExecOnlyProgram && haveJoined) {
        if (!std::strcmp(argv[marker], "--execOnly"))
            SetText(&gExecOnlyProgram, joined.c_str());
        else
            SetText(&gExecProgram, joined.c_str());
    }
}
