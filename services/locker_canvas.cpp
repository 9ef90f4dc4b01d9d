#include "services/locker_canvas.h"

#include <cstring>

#include "core/globals.h"
#include "widgets/font_fallback.h"
#include "widgets/xft_settings.h"

// Texts are drawn with Xft in UTF-8. Where no Xft font can be opened the
// server's fixed core font stands in, showing the Latin-1 range of a text.

namespace {

// The Latin-1 bytes of a UTF-8 text; other characters become '?'.
std::string Latin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if ((c & 0xe0) == 0xc0 && i + 1 < utf8.size()) {
            unsigned v = ((c & 0x1fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3fu);
            out += v <= 0xff ? static_cast<char>(v) : '?';
            i += 2;
        } else {
            out += '?';
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xc0) == 0x80) ++i;
        }
    }
    return out;
}

}  // namespace

LockerCanvas::LockerCanvas(Display* dpy, Window window) : dpy_(dpy), window_(window) {
    if (!dpy_ || !window_) return;
    XGCValues v;
    v.graphics_exposures = False;
    gc_ = XCreateGC(dpy_, window_, GCGraphicsExposures, &v);
    fixed_ = XLoadQueryFont(dpy_, "fixed");
    const int screen = DefaultScreen(dpy_);
    draw_ =
        XftDrawCreate(dpy_, window_, DefaultVisual(dpy_, screen), DefaultColormap(dpy_, screen));
}

LockerCanvas::~LockerCanvas() {
    if (!dpy_) return;
    if (draw_) XftDrawDestroy(draw_);
    for (XftFont*& f : xft_) {
        if (f) {
            ForgetFallbackFonts(dpy_, f);
            XftFontClose(dpy_, f);
        }
        f = nullptr;
    }
    for (XFontStruct*& f : fonts_) {
        if (f && f != fixed_) XFreeFont(dpy_, f);
        f = nullptr;
    }
    if (fixed_) XFreeFont(dpy_, fixed_);
    if (gc_) XFreeGC(dpy_, gc_);
}

void LockerCanvas::OpenFont(LockerFontSlot slot, const char* name) {
    if (!dpy_) return;
    XftFont*& x = xft_[static_cast<int>(slot)];
    if (x) {
        ForgetFallbackFonts(dpy_, x);
        XftFontClose(dpy_, x);
    }
    x = name && *name && dpy_ == gDisplay ? OpenXftFont(name) : nullptr;
    XFontStruct*& f = fonts_[static_cast<int>(slot)];
    if (f && f != fixed_) XFreeFont(dpy_, f);
    f = nullptr;
    if (x) return;
    // A core font name never holds ':' or '=', the marks of an Xft pattern.
    if (name && *name && !strpbrk(name, ":=")) f = XLoadQueryFont(dpy_, name);
    if (!f) f = fixed_;
}

XFontStruct* LockerCanvas::FontOf(LockerFontSlot slot) const {
    XFontStruct* f = fonts_[static_cast<int>(slot)];
    return f ? f : fixed_;
}

int LockerCanvas::TextWidth(LockerFontSlot slot, const std::string& text) const {
    if (XftFont* x = XftOf(slot)) {
        XGlyphInfo g{};
        FallbackTextExtents(dpy_, x, text.data(), static_cast<int>(text.size()), true, &g);
        return g.xOff;
    }
    XFontStruct* f = FontOf(slot);
    if (!f) return static_cast<int>(text.size()) * 6;
    std::string s = Latin1(text);
    return XTextWidth(f, s.c_str(), static_cast<int>(s.size()));
}

int LockerCanvas::TextHeight(LockerFontSlot slot, const std::string&) const {
    if (XftFont* x = XftOf(slot)) return x->ascent + x->descent;
    XFontStruct* f = FontOf(slot);
    return f ? f->ascent + f->descent : 13;
}

int LockerCanvas::Ascent(LockerFontSlot slot) const {
    if (XftFont* x = XftOf(slot)) return x->ascent;
    XFontStruct* f = FontOf(slot);
    return f ? f->ascent : 10;
}

void LockerCanvas::DrawText(LockerFontSlot slot, const XColor& colour, int x, int y,
                            const std::string& text) {
    if (!gc_ || text.empty()) return;
    if (XftFont* font = XftOf(slot); font && draw_) {
        // The colour setting's pixel and values, opaque.
        XftColor c{};
        c.pixel = colour.pixel;
        c.color.red = colour.red;
        c.color.green = colour.green;
        c.color.blue = colour.blue;
        c.color.alpha = 0xffff;
        FallbackDrawString(draw_, &c, font, x, y, text.data(), static_cast<int>(text.size()), true);
        return;
    }
    XFontStruct* f = FontOf(slot);
    if (f) XSetFont(dpy_, gc_, f->fid);
    XSetForeground(dpy_, gc_, colour.pixel);
    std::string s = Latin1(text);
    XDrawString(dpy_, window_, gc_, x, y, s.c_str(), static_cast<int>(s.size()));
}

void LockerCanvas::Clear(const Rect& r) {
    if (!dpy_ || !window_) return;
    XClearArea(dpy_, window_, r.x, r.y, r.width, r.height, False);
}

void LockerCanvas::DrawVLine(const XColor& colour, int x, int y0, int y1) {
    if (!gc_) return;
    XSetForeground(dpy_, gc_, colour.pixel);
    XDrawLine(dpy_, window_, gc_, x, y0, x, y1);
}
