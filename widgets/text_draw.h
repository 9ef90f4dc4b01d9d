// Measuring, shortening and drawing text in a font slot. Labels may begin
// with the bold marker "\B" (drawn twice, a row apart) and hold the
// mnemonic marker "\&" before the character to underline; neither marker is
// drawn.
#pragma once
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

// Extents of length bytes of text in the slot: x = ink width less advance,
// y = minus the ascent, width = the advance, height = the glyph height (font
// sets: the logical extents). All zero without text or font.
void GetTextExtents(int slot, const char* text, int length, XRectangle* out);
// Drawn width of a label, without its markers.
int GetTextWidth(int slot, const char* label);
// The longest prefix that leaves room for "..." within maxWidth (the whole
// text when it fits, "..." itself or an empty text for very small widths);
// malloc'd, the caller frees it. In a UTF-8 locale only whole characters.
char* ShortenText(int slot, const char* text, int maxWidth);
// Draws length bytes of text with its baseline at (x, y). A colour sets the
// context's foreground when a context is given; Xft draws in the colour
// (black without one).
void DrawString(Drawable drawable, int slot, const XColor* color, GC gc, int x, int y,
                const char* text, int length);
// A text drawing context of one window of its own: text drawn on it again
// costs no new server picture, as the shared context's change of target
// does. Its owner keeps it with the window and destroys it before the
// window.
class WindowTextDraw {
public:
    WindowTextDraw() = default;
    ~WindowTextDraw();
    WindowTextDraw(const WindowTextDraw&) = delete;
    WindowTextDraw& operator=(const WindowTextDraw&) = delete;
    // The context on the window (made at the first use); null without Xft.
    XftDraw* On(Drawable window);

private:
    XftDraw* draw_ = nullptr;
    Drawable target_ = 0;
};
// DrawString with the window's own context.
void DrawString(WindowTextDraw* own, Drawable drawable, int slot, const XColor* color, GC gc, int x,
                int y, const char* text, int length);
// Draws a label with its bold and mnemonic markers.
void DrawTextWithMnemonic(Drawable drawable, int slot, const XColor* color, GC gc, int x, int y,
                          const char* label);
// The shared Xft drawing context lets go of a drawable that is about to be
// destroyed (a window's owner calls it before XDestroyWindow).
void ForgetTextDrawable(Drawable drawable);
// Frees the shared Xft drawing context (exit path).
void FreeTextDrawContext();

// Widest text, in pixels, that anything draws: an X window is at most
// 32767 pixels wide.
constexpr int kMaxTextWidth = 32767;
// The first bytes of length bytes of text that can ever show in width
// pixels, whatever the font and its size (at most two characters a pixel,
// four bytes a character), cut at a character start. Every measure below
// applies it with kMaxTextWidth, every drawing with the screen's width, so
// that no text request grows with the text.
int TextBytesForWidth(const char* text, int length, int width);

// Length in bytes of the character at text[pos] (whole UTF-8 sequences in a
// UTF-8 locale, else 1); never past length.
int TextCharLength(const char* text, int pos, int length);
