// Restarting the window manager by re-executing itself.
#pragma once
#include <string>
#include <vector>

// The program to execute for a restart: argv0 when its base name begins with
// "dar-od" or "x-session-manager", else the installed dar-od (*replaced is
// then set).
std::string RestartProgram(const char* argv0, bool* replaced);

// The argument vector of the new process: the current arguments (at most
// 16, program name included) without "-r", without "-c" and its value, and
// without "-d"/"-display" when the value after it begins with '-'; then
// "-r", and "-n" without configuration or "-c" and the failure count when it
// is above 0. An "--exec"/"--execOnly" marker and the words after it, the
// program's own, come last and unchanged. A "--locked" of the old vector is
// dropped; with locked set, "--locked" follows the restart's own options.
std::vector<std::string> BuildRestartArguments(int argc, const char* const* argv, bool noParse,
                                               int failureCount, bool locked = false);

// The line written to standard error before the new program runs.
std::string RestartLogLine(const std::string& program, const std::vector<std::string>& args);

// Finishes first when asked, then replaces the process. Does not return
// (ends with 66 when the failure count passed MaxRestartOnFailureCount, 1
// when the program cannot be executed).
[[noreturn]] void RestartWm(bool noParse, int failureCount, bool finishFirst);
