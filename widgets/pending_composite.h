// Least form of the compositing hints of a window, until the frame look
// brings the shared one; its owner takes it over.
#pragma once
#include <X11/Xlib.h>

// Writes the window's type (when type is not 0), shadow, opacity and fades
// for the compositing manager.
void SetCompositeHints(Window w, Atom type, long shadow, unsigned long opacity, long fadeShow,
                       long fadeHide);
