// Least forms of the file clipboard until drag and drop and the selections
// exist: the window manager's own cut or copy of one file, and the paste
// check that answers from it alone.
#pragma once
#include <X11/Xlib.h>

#include "core/geometry.h"

// The root point where a menu that pastes or creates was opened.
extern Point gDndDropPoint;

// "file://" and a path, or null; new[] text.
extern char* gCutCopyUri;
// XdndActionMove (cut) or XdndActionCopy (copy), 0 for none.
extern Atom gCutCopyAction;
// Fetched from another program; always null here.
extern char* gPasteData;
extern Atom gPasteAction;

// Whether something can be pasted (the own cut or copy).
bool CanPasteFiles();
// Takes CLIPBOARD for the root window (not yet: nothing is served).
void GrabClipboardSelection();
// Drops the URI list into the folder: copies (or moves) each local file.
// True when at least one file arrived.
bool DropUris(const char* uriList, Atom action, const char* folder);
// Forgets the own cut or copy.
void ClearCutCopy();
