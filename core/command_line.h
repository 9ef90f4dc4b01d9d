// The command line of dar-od: options into globals, and the informational
// options that print a text and end the program.
#pragma once
#include <string>

extern char* gRcFileName;       // --rcfile, -f
extern bool gQuitOnLastWin;     // --quitOnLastWin, -q
extern bool gNoParse;           // --noparse, -n
extern bool gRestarted;         // --restart, -r
extern char* gClientIdOption;   // --clientId, -i, -clientId
extern bool gRestoreOption;     // --restore
extern bool gSynchronize;       // --synch, -s, -synch
extern int gFailureCount;       // -c
extern char* gExecProgram;      // --exec, -e
extern char* gExecOnlyProgram;  // --execOnly, -o

// The argument vector dar-od was started with (kept for a restart).
extern int gArgc;
extern char** gArgv;

// Reads the options into the globals above (and gDisplayName). Ends the
// program with code 0 after the usage, version or build options.
void ParseArguments(int argc, char** argv);

[[noreturn]] void PrintUsage();
[[noreturn]] void PrintVersion();
[[noreturn]] void PrintBuildOptions();

// Joins the arguments after an --exec/--execOnly marker into one command
// line; arguments with characters other than letters, digits and '.' are
// quoted as one shell word each (one that begins with a quote is kept as
// the caller wrote it).
std::string JoinExecArguments(int count, char* const* args);

// Frees the option values and sets every option back to its initial value.
void ResetCommandLineOptions();
