// The locker panel's drawing: texts in the panel's font slots, cleared
// areas and the text cursor on the locker window. The panel draws only
// through this, so the way text is drawn can change in one place.
#pragma once
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <string>

#include "core/rect.h"

enum class LockerFontSlot { Input, Welcome, User, Message, Time, WeekDay, Count };

class LockerCanvas {
public:
    LockerCanvas(Display* dpy, Window window);
    ~LockerCanvas();
    LockerCanvas(const LockerCanvas&) = delete;
    LockerCanvas& operator=(const LockerCanvas&) = delete;

    // Opens the font of a slot from its configured name (an Xft pattern or
    // an XLFD); a name that cannot be opened at all falls back to the
    // server's fixed font.
    void OpenFont(LockerFontSlot slot, const char* name);
    // Width of a UTF-8 text, its height (ascent + descent) and the font's
    // ascent.
    int TextWidth(LockerFontSlot slot, const std::string& text) const;
    int TextHeight(LockerFontSlot slot, const std::string& text) const;
    int Ascent(LockerFontSlot slot) const;
    // Text at a baseline start, in the colour.
    void DrawText(LockerFontSlot slot, const XColor& colour, int x, int y, const std::string& text);
    // Clears the area to the window's background.
    void Clear(const Rect& r);
    // A one-pixel vertical line from y0 to y1 (both included).
    void DrawVLine(const XColor& colour, int x, int y0, int y1);

private:
    XFontStruct* FontOf(LockerFontSlot slot) const;
    XftFont* XftOf(LockerFontSlot slot) const { return xft_[static_cast<int>(slot)]; }
    Display* dpy_;
    Window window_;
    GC gc_ = nullptr;
    XftDraw* draw_ = nullptr;
    XftFont* xft_[static_cast<int>(LockerFontSlot::Count)] = {};
    XFontStruct* fonts_[static_cast<int>(LockerFontSlot::Count)] = {};
    XFontStruct* fixed_ = nullptr;
};
