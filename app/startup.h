// Start-up of the window manager: the fixed order from a bare process to the
// main loop, and the programs started at its end.
#pragma once
#include <sys/types.h>

// Process id of the --execOnly program (0 while none runs).
extern pid_t gExecOnlyPid;

int DarOdMain(int argc, char** argv);

// Timer action (queued with delay 0): starts the --exec/--execOnly program
// and the autostart items.
void RunStartupPrograms();

// The steps of the start-up order, in the order DarOdMain runs them.
void GatherUserAndLocale();
void GatherSessionFacts();
void SetAskPassProgram();
void CheckCompanionPrograms();
void SetupShell();
void LookupHostName();
void ChooseDisplayName();
void OpenDisplay();
void ClaimRootWindow();
void SetTerminalDefaults();
void ProbeExtensions();

// The question asked when another session of this user runs: true to go on.
// Without a dialog the default answer (go on) is taken.
using ConcurrentSessionQuestion = bool (*)(const char* text);
extern ConcurrentSessionQuestion gConcurrentSessionQuestion;
