// Least forms of the tray's external icons until the tray docks them: the
// tray opcodes reach these, which keep the docked record and log.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

class Indicator;

// The external icon docked for the window, or null.
Indicator* FindExternalTrayIcon(Window w);
// Creates the external icon "external(xembedded)" and docks the window.
Indicator* DockExternalTrayIcon(Window w, pid_t pid);
void TrayCancelMessage(Indicator* indicator);
void TrayShowMessage(Indicator* indicator, long id);
void TrayBeginMessage(Indicator* indicator, long timeout, long length, long id);
void TrayAppendMessageData(Indicator* indicator, const char* text);
