// Windows of applications docked into the tray through the system-tray
// protocol ("external(xembedded)" icons): one indicator each, kept until
// dar-od ends.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

class Indicator;

// The external icon docked for the window, or null.
Indicator* FindExternalTrayIcon(Window w);
// Creates the external icon "external(xembedded)" and docks the window.
Indicator* DockExternalTrayIcon(Window w, pid_t pid);
