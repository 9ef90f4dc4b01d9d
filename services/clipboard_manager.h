// The clipboard manager: keeps the clipboard content when its owner exits.
#pragma once
#include <X11/Xlib.h>

#include <cstddef>

struct ClipboardManager;

// True when the selection CLIPBOARD_MANAGER has an owner.
bool ClipboardManagerCheckRunning(Display* dpy);
// Creates the manager, or returns null (setting *terminated when the
// selection could not be taken). macWatches adds the file watches.
ClipboardManager* ClipboardManagerNew(Display* dpy, bool* terminated, bool macWatches);
// True when the manager took the event.
bool ClipboardManagerProcessEvent(ClipboardManager* manager, XEvent* ev);
// True when the inotify watch belongs to one of the manager's files; the
// file name is copied into name (size bytes) when name is given.
bool ClipboardManagerFindWatch(ClipboardManager* manager, int wd, char* name, size_t size);
// Reads the clipboard content again from the watched file.
void ClipboardManagerTakeFromFile(ClipboardManager* manager, int wd);
void ClipboardManagerDestroy(ClipboardManager* manager);

// Makes sure ~/.zor/clipboard exists: 1 when it does, 0 when it cannot be
// created.
int CreateClipboardFile();

extern ClipboardManager* gClipboardManager;
extern bool gClipboardManagerTerminated;
