// The window manager's end as the layers below the wiring reach it: the
// request to end the session, the orderly finish, and the release of the
// session's services and the display that a lost X connection still runs.
// The exit path installs the hooks at start; without them nothing ends.
#pragma once

// Set by start-up once the root objects have been built.
extern bool gRootObjectsReady;

struct ExitHooks {
    void (*requestExit)() = nullptr;
    void (*finish)(bool restart) = nullptr;
    void (*releaseSessionResources)() = nullptr;
    void (*closeDisplay)() = nullptr;
};
extern ExitHooks gExitHooks;

// Ends the session (RequestExit of the exit path).
inline void RequestSessionExit() {
    if (gExitHooks.requestExit) gExitHooks.requestExit();
}
// Finishes the window manager (FinishZorWM): with restart it returns after
// closing the display; otherwise it ends the program with code 0.
inline void FinishWindowManager(bool restart) {
    if (gExitHooks.finish) gExitHooks.finish(restart);
}
// Releases the session's global services (ReleaseSessionResources).
inline void ReleaseSessionServices() {
    if (gExitHooks.releaseSessionResources) gExitHooks.releaseSessionResources();
}
// Closes the display after the fonts opened on it, then ends fontconfig
// (CloseDisplayAndFontconfig).
inline void CloseDisplayAtExit() {
    if (gExitHooks.closeDisplay) gExitHooks.closeDisplay();
}
