// Client properties as pure functions over the property data, so that the
// rules hold whatever a client writes.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "core/rect.h"

// Normalises WM_NORMAL_HINTS as read (flags as the client set them): the
// minimum and maximum swapped when crossed, increments at least 1, the base
// size from the minimum when absent, the minimum cut to the work area, the
// maximum 32767 when absent and the gravity NorthWest when absent.
void NormalizeSizeHints(XSizeHints* h, const Rect& workArea);

// The decoration bits of _MOTIF_WM_HINTS (count items of flags, functions,
// decorations, ...; no hints with count 0). *clearLowByte tells whether the
// window's own decoration bits are cleared first.
uint32_t MotifDecorationBits(const long* hints, int count, bool transientNotMinimizable,
                             bool* clearLowByte);

// Joins the words of WM_COMMAND into the buffer: a word with a blank goes
// between double quotes; further words are appended after one blank while
// the text length plus the word's length plus 2 stays below size. False
// (and an empty buffer) when there is no first word or it does not fit.
bool JoinCommandWords(char* const* words, int count, char* buffer, int size);

// Entries of the event dispatcher: a PropertyNotify of the root window or of
// a managed client, and a ColormapNotify of a managed client, go to its
// record; other windows are ignored.
void HandleClientPropertyNotify(const XPropertyEvent* e);
void HandleClientColormapNotify(const XColormapEvent* e);
