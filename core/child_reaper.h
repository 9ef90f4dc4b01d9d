// The one reaper of finished child processes. The SIGCHLD handler only
// records the signal (NotifyChildExited writes a byte into a self-pipe);
// the main loop wakes on the pipe, reaps every finished child and hands
// each process id to the owner that registered for it, or to the default
// handling when nobody did.
#pragma once
#include <sys/types.h>

// Called with the process id and its wait status; the registration is
// used up when it runs.
using ChildExitFunc = void (*)(pid_t pid, int status, void* data);

// Creates the self-pipe (non-blocking, close-on-exec); safe to call again.
bool InitChildReaper();
// Async-signal-safe: for the SIGCHLD handler.
void NotifyChildExited();
// The pipe's read end for select, -1 before InitChildReaper.
int ChildReaperFd();
// Empties the pipe after select reported it readable.
void DrainChildReaperPipe();

// Registers interest in one child; replaces an earlier registration of
// the same pid. False for a pid below 1.
bool WatchChild(pid_t pid, ChildExitFunc func, void* data);
// Drops the registration; true when there was one.
bool UnwatchChild(pid_t pid);

// Reaps every finished child without blocking and dispatches each;
// returns how many were reaped.
int ReapFinishedChildren();
// The same, only when a child may have ended since the last call (a
// SIGCHLD was noted, or this is the first call): the main loop's turn
// costs no wait call while no child ends. A note that finds no finished
// child while children run stays for the next call.
int ReapNotifiedChildren();

// Owners of children they do not watch one by one (the screen saver's
// programs, the tray's indicators, the --execOnly program) claim them
// here: the function returns true when the pid was its own. A claimer
// with alsoWatched is also offered the pids of watched children, after
// their watch ran. Safe to call from a static initialiser; false when the
// table is full.
using ChildClaimFunc = bool (*)(pid_t pid);
bool AddChildClaimer(ChildClaimFunc func, bool alsoWatched);

// The handling of a finished child that nobody registered for: a
// compositing manager that ended is forgotten, anything else goes to the
// claimers.
void HandleUnclaimedChild(pid_t pid, int status);

// Pids kept to be signalled later. A slot holds a pid only while it names a
// child of ours that has not been reaped: RememberChildPid stores pids above
// 1 only (0 otherwise), and the reaper sets the slot back to 0 when it
// collects that child. The slot must outlive the registration (a global or
// a member that calls ForgetChildPid before it goes).
void RememberChildPid(pid_t* slot, pid_t pid);
void ForgetChildPid(pid_t* slot);
// Sends sig to the remembered child, or to its process group with group (a
// child that leads one); nothing when the slot holds no unreaped child of
// ours. The slot is emptied. True when the signal was sent.
bool SignalRememberedChild(pid_t* slot, int sig, bool group);
