// The window manager's command FIFO, shared by dar-od and duz-ezavez.
#pragma once
#include <X11/Xlib.h>

#include <cstddef>
#include <string>

// The longest line of the FIFO, its newline included, in bytes: duz-ezavez
// sends nothing longer and the window manager drops a longer line whole.
constexpr size_t kCommandLineMax = 16384;

// The folder of the FIFOs, from the user alone: "/run/user/<uid>/dar-od" when
// /run/user/<uid> is a folder of the user, else "/tmp/dar-od-<uid>". Not
// created here; the window manager makes it private before it makes a FIFO.
std::string ZorWMFIFOFolder();

// Path of the FIFO of a display: "<FIFO folder>/zorwm-<display>.fifo", where
// <display> is the display name without its screen number (":0.0" -> "0").
// dpy null takes DISPLAY from the environment. False when the path doesn't fit.
bool GetZorWMFIFOName(Display* dpy, char* buf, size_t size = 4096);
bool GetZorWMFIFONameFor(const char* displayName, char* buf, size_t size);

// Writes line into the FIFO of the display (dpy null: DISPLAY). The FIFO is
// opened for writing without blocking and without following a link, and
// must be a FIFO of this user. False when it is not reachable (nobody reads,
// missing, not a FIFO, someone else's) or the line was not written whole.
bool SendCommandToWM(Display* dpy, const char* line);
bool SendCommandToWMFor(const char* displayName, const char* line);
