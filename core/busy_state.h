// The busy state of a launch: the busy cursor on the root window from an
// announced program start until its window maps, it ends, a timer runs out
// or the user presses a key or button.
#pragma once
#include <sys/types.h>

extern pid_t gLastLaunchPid;           // last announced launch, 0 when none
extern char gLastLaunchProgram[4096];  // its program's full path, "" when none

// Ends the busy state: no last launch, the normal cursor on the root.
void ClearBusyState();
// Starts the busy state for an announced launch: the busy cursor, and the
// two timers that end it (after HourGlassTime ms, and when the child has
// ended at the 3-second poll).
void StartBusyState();
// Timer action: ends the busy state when the last launched child has ended
// or stopped.
void PollBusyChild();
// A new window of process pid: ends the busy state when pid is the last
// launched program, one of its descendants, or a process handed to init.
void CheckBusyPid(pid_t pid);
