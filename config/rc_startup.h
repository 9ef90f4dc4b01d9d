// Commands of the "Startup" section. They are collected while the rc files
// are read and run once start-up is ready for child processes.
#pragma once
#include "core/list.h"

// The collected commands in file order (owned texts).
extern List<char> gRcStartupCommands;

// Takes the command text.
void AddStartupCommand(char* command);
// Runs the collected commands (not after a restart) and empties the list;
// returns how many were started.
int RunStartupCommands();
void ClearStartupCommands();
