// Word wrapping of text in a font slot (tooltips, desktop icon labels) and
// the "\n" escapes that such texts may hold.
#pragma once
#include <X11/Xlib.h>

// Replaces every backslash-n pair of text with a newline, in place; the
// number of replacements.
int UnescapeNewlines(char* text);

// Wraps text to lines of at most maxWidth pixels and at most maxLines lines
// (maxHeight is not used). Returns the new text (malloc'd; the caller frees
// it); lineCount and rect receive the line count and the extent, rect's size
// grown by the extras.
char* WrapText(const char* text, int slot, int maxWidth, int maxHeight, int maxLines,
               int* lineCount, XRectangle* rect, int extraWidth, int extraHeight);
