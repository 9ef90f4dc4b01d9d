// The ICCCM client properties read through the property readers (and so
// through a live PropertyPrefetch), with the results of Xlib's own
// convenience calls: same types, formats, lengths and checks, and data
// that the caller frees as it would free Xlib's.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// XGetTextProperty: value (XFree), encoding, format and nitems.
bool ReadTextProperty(Window w, Atom property, XTextProperty* tp);

// XGetClassHint: res_name and res_class (XFree each).
bool ReadClassHint(Window w, XClassHint* hint);

// XGetTransientForHint: *owner is None when false.
bool ReadTransientForHint(Window w, Window* owner);

// XGetWMHints: a new record (XFree) or null.
XWMHints* ReadWMHints(Window w);

// XGetWMNormalHints: hints and the supplied mask; hints untouched when false.
bool ReadWMNormalHints(Window w, XSizeHints* hints, long* supplied);

// XGetWMProtocols: the atom list (XFree) and its length.
bool ReadWMProtocols(Window w, Atom** protocols, int* count);

// XGetCommand: the words (XFreeStringList) and their number.
bool ReadCommand(Window w, char*** argv, int* argc);
