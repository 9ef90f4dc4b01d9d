// The signal self-pipe as the modal waits below the wiring see it: its read
// end for the wait's read set, whether a termination request or another
// signal waits for the main loop, and the emptying of the pipe. The signal
// code installs the hooks when it is loaded.
#pragma once

struct SignalPipeHooks {
    int (*fd)() = nullptr;
    bool (*terminationPending)() = nullptr;
    bool (*signalsRecorded)() = nullptr;
    void (*drain)() = nullptr;
};
extern SignalPipeHooks gSignalPipeHooks;

// Read end of the self-pipe; -1 before the handlers are installed.
inline int SignalPipeReadFd() { return gSignalPipeHooks.fd ? gSignalPipeHooks.fd() : -1; }
// A termination signal came and waits for the main loop; a nested loop
// ends on it so that the session can end in order.
inline bool TerminationRequested() {
    return gSignalPipeHooks.terminationPending && gSignalPipeHooks.terminationPending();
}
// A signal waits for the main loop's handling.
inline bool SignalsWaiting() {
    return gSignalPipeHooks.signalsRecorded && gSignalPipeHooks.signalsRecorded();
}
// Empties the self-pipe; the recorded signals stay.
inline void EmptySignalPipe() {
    if (gSignalPipeHooks.drain) gSignalPipeHooks.drain();
}
