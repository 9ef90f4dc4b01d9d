// Signal dispositions. The handlers of SIGHUP, SIGCHLD and the termination
// signals only record what happened and wake the main loop through a
// self-pipe; the main loop then calls HandlePendingSignals, which does the
// work. Only the crash path (a real fault) acts inside its handler.
#pragma once
#include <signal.h>

// SIGHUP restarts; SIGINT, SIGQUIT, SIGILL, SIGABRT, SIGTERM, SIGSYS and
// SIGPWR end the session in order; SIGSEGV, SIGBUS and SIGFPE (and a SIGILL
// or SIGABRT raised by a fault) take the crash path; SIGPIPE, SIGUSR1 and
// SIGUSR2 are ignored; SIGCHLD wakes the child reaper. Also prepares the
// crash restart, so call it after the command line has been read.
void InstallSignalHandlers();

// Whether a signal is a fault that must take the crash path: SIGSEGV, SIGBUS,
// SIGFPE always; SIGILL and SIGABRT when the kernel raised them or this
// process did (abort), not when another process sent them.
bool IsFaultSignal(int sig, const siginfo_t* info);

// Read end of the self-pipe for the main loop's read set; -1 before
// InstallSignalHandlers.
int SignalPipeFd();

// Whether a termination signal came and waits for the main loop; a nested
// loop ends on it so that the session can end in order.
bool TerminationPending();

// Called by the main loop when SignalPipeFd is readable or SignalsRecorded
// (calling it at other times is harmless): empties the pipe and acts on the
// recorded signals.
void HandlePendingSignals();
// Whether a signal waits for HandlePendingSignals (a modal wait may have
// taken its byte from the pipe).
bool SignalsRecorded();
// Empties the self-pipe; the recorded signals stay.
void DrainSignalPipe();

// The main-loop halves of the handlers.
// SIGHUP: "duz-ezavez ZORWM_RESTART".
void SigHupHandler();
// Termination: ends the session client, the session-manager server and the
// screen saver's bus service, switches the exit questions off and sends
// "duz-ezavez ZORWM_EXIT".
void FatalSignalHandler(int sig);

// Starts duz-ezavez with one function name (argument vector, no shell, no
// start-up notification); without a command FIFO the function runs here at
// once, since no line could reach it. Returns the child's pid, or 0.
int SendFunctionToSelf(const char* function);
