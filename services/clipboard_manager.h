// The clipboard manager: keeps the clipboard content when its owner exits
// (the owner asks for SAVE_TARGETS on CLIPBOARD_MANAGER), and with the level
// files carries the clipboard between the user's security levels.
#pragma once
#include <X11/Xlib.h>

#include <string>

struct ClipboardManager;

// True when the selection CLIPBOARD_MANAGER has an owner.
bool ClipboardManagerCheckRunning(Display* dpy);
// Creates the manager, or returns null (setting *terminated when the
// selection could not be taken). withFiles adds the clipboard file and the
// level watches.
ClipboardManager* ClipboardManagerNew(Display* dpy, bool* terminated, bool withFiles);
// True when the manager took the event.
bool ClipboardManagerProcessEvent(ClipboardManager* manager, XEvent* ev);
// The manager's window, None without a manager.
Window ClipboardManagerGetWindow(const ClipboardManager* manager);
// True when the inotify watch is a level's clipboard file whose change is to
// be taken over (its path into *path when given). For the level folder's
// watch with the created entry's name, that level's file is watched and the
// result is false; without a name the result is true.
bool ClipboardManagerFindWatch(ClipboardManager* manager, int wd, const char* name,
                               std::string* path);
// Loads the changed level file and takes CLIPBOARD with its contents.
void ClipboardManagerTakeFromFile(ClipboardManager* manager, int wd);
void ClipboardManagerDestroy(ClipboardManager* manager);

// Makes sure ~/.zor/clipboard exists: 1 when it does, 0 when it cannot be
// created.
int CreateClipboardFile();

extern ClipboardManager* gClipboardManager;
extern bool gClipboardManagerTerminated;
