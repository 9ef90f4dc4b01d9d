// Xft text with fontconfig's fallback: a character the font lacks is drawn
// and measured in the best installed font that has it, at the same size and
// style, and the rest stays in the font itself. Fallback fonts are found
// once per font and character and kept until ForgetFallbackFonts.
#pragma once
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

// Extents of length bytes of text (UTF-8, or Latin-1 bytes without utf8)
// drawn from font with its fallbacks, as XftTextExtents gives them.
void FallbackTextExtents(Display* display, XftFont* font, const char* text, int length, bool utf8,
                         XGlyphInfo* out);
// Draws the text with its baseline start at (x, y).
void FallbackDrawString(XftDraw* draw, const XftColor* color, XftFont* font, int x, int y,
                        const char* text, int length, bool utf8);
// Closes the fallback fonts found for font (before font itself is closed),
// or for every font when font is null.
void ForgetFallbackFonts(Display* display, XftFont* font);
