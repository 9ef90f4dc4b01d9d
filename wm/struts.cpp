/*
 * Turns the strut properties of a client into rectangles along the screen edges and cuts a work
 * area by them. ReadStrut fetches the values, has StrutRectsFromValues convert them, and stores
 * the result in strutRects in the order left, right, top, bottom, reporting whether anything
 * changed. ApplyStrutToArea takes one rectangle at a time and asks ClassifyStrut for its edge, so
 * the edge is judged from position and shape, not from the slot. HasStrut and ResetStruts work on
 * the same four slots.
 */
#include "wm/struts.h"

#include <X11/Xatom.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "wm/atoms.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"

namespace {
// A strut value as a size within 0..limit.
uint32_t Size(long v, int limit) {
    // The value is compared as a long before the cast, so a negative or huge one from the client
    // cannot wrap around.
    if (v <= 0) return 0;
    return static_cast<uint32_t>(v > limit ? limit : v);
}
// A start value within 0..limit.
int32_t Start(long v, int limit) {
    if (v <= 0) return 0;
    return static_cast<int32_t>(v > limit ? limit : v);
}
// The length of [start, end]; 0 (the whole edge) when end lies before the
// start, and never beyond the edge.
uint32_t Length(int32_t start, long end, int limit) {
    long e = end > limit ? limit : end;
    if (e <= start) return 0;
    return static_cast<uint32_t>(e - start);
}
}  // namespace

// The four rectangles are emptied first, so they are valid even when the values are refused and
// false is returned.
bool StrutRectsFromValues(const long* values, int count, int width, int height, Rect out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = Rect{};
    if (!values || count < 1 || count > 12) return false;
    // Values that were not given count as 0: with six values, only the left strut has a range of
    // its own and the others span their whole edge.
    long v[12] = {};
    for (int i = 0; i < count; ++i) v[i] = values[i];
    const uint32_t W = static_cast<uint32_t>(width > 0 ? width : 0);
    const uint32_t H = static_cast<uint32_t>(height > 0 ? height : 0);
    uint32_t left = Size(v[0], width), right = Size(v[1], width);
    uint32_t top = Size(v[2], height), bottom = Size(v[3], height);
    // Up to four values carry no ranges, so each strut spans its edge. On a 1920x1080 screen a
    // bottom value of 30 gives x 0, y 1050, width 1920, height 30.
    if (count <= 4) {
        if (left) out[0] = Rect{0, 0, left, H};
        if (right) out[1] = Rect{static_cast<int32_t>(W - right), 0, right, H};
        if (top) out[2] = Rect{0, 0, W, top};
        if (bottom) out[3] = Rect{0, static_cast<int32_t>(H - bottom), W, bottom};
        return true;
    }
    if (left) {
        int32_t s = Start(v[4], height);
        uint32_t len = Length(s, v[5], height);
        // Without a usable range the start is dropped together with the length; keeping it would
        // push a full-height strut beyond the screen.
        out[0] = Rect{0, len ? s : 0, left, len ? len : H};
    }
    if (right) {
        int32_t s = Start(v[6], height);
        uint32_t len = Length(s, v[7], height);
        out[1] = Rect{static_cast<int32_t>(W - right), len ? s : 0, right, len ? len : H};
    }
    if (top) {
        int32_t s = Start(v[8], width);
        uint32_t len = Length(s, v[9], width);
        out[2] = Rect{len ? s : 0, 0, len ? len : W, top};
    }
    if (bottom) {
        int32_t s = Start(v[10], width);
        uint32_t len = Length(s, v[11], width);
        out[3] = Rect{len ? s : 0, static_cast<int32_t>(H - bottom), len ? len : W, bottom};
    }
    return true;
}

// In a corner two edges are possible and the longer side decides: on a 1920x1080 screen, 1920x30
// at 0,0 is Top, while 60x1080 at the same place is Left. A square counts as not wide. Empty
// rectangles, as unused slots are, come out as Ignored.
StrutEdge ClassifyStrut(const Rect& r, int width, int height) {
    if (r.width == 0 || r.height == 0) return StrutEdge::Ignored;
    const bool wide = r.width > r.height;
    const int32_t rightX = width - static_cast<int32_t>(r.width);
    const int32_t bottomY = height - static_cast<int32_t>(r.height);
    if (r.x == 0) {
        if (r.y == 0) return wide ? StrutEdge::Top : StrutEdge::Left;
        if (r.y == bottomY) return wide ? StrutEdge::Bottom : StrutEdge::Left;
        return StrutEdge::Left;
    }
    if (r.x == rightX) {
        if (r.y == 0) return wide ? StrutEdge::Top : StrutEdge::Right;
        if (r.y == bottomY) return wide ? StrutEdge::Bottom : StrutEdge::Right;
        return StrutEdge::Right;
    }
    if (r.y == 0) return StrutEdge::Top;
    if (r.y == bottomY) return StrutEdge::Bottom;
    return StrutEdge::Ignored;
}

// Only the depth of a strut matters here, not its extent along the edge: a bottom strut 200 pixels
// wide shortens the whole area. One that does not reach into the area leaves it alone.
void ApplyStrutToArea(Rect* area, const Rect& s, int width, int height) {
    if (!area) return;
    const int32_t w = static_cast<int32_t>(s.width), h = static_cast<int32_t>(s.height);
    int32_t aw = static_cast<int32_t>(area->width), ah = static_cast<int32_t>(area->height);
    switch (ClassifyStrut(s, width, height)) {
        case StrutEdge::Top:
            if (h > area->y) {
                ah -= h;
                area->y = h;
            }
            break;
        case StrutEdge::Left:
            if (w > area->x) {
                aw -= w;
                area->x = w;
            }
            break;
        case StrutEdge::Bottom:
            // With an area at y 30 and height 1050, a bottom strut at y 1050 leaves 1050 - 30 =
            // 1020.
            if (area->y + ah > s.y) ah = s.y - area->y;
            break;
        case StrutEdge::Right:
            if (s.x < area->x + aw) aw = s.x - area->x;
            break;
        case StrutEdge::Ignored:
            break;
    }
    // Struts that cover the whole screen leave an empty area, not a
    // wrapped-around huge one.
    area->width = static_cast<uint32_t>(aw > 0 ? aw : 0);
    area->height = static_cast<uint32_t>(ah > 0 ? ah : 0);
}

// With None the partial property is preferred and the plain one is the fallback; a named strut
// property is read alone. The stored rectangles are replaced only when one of the four differs.
bool Lumo::ReadStrut(Atom which) {
    Rect next[4] = {};
    Atom property = None;
    if (which != None) {
        if (which == XA_NET_WM_STRUT_PARTIAL || which == XA_NET_WM_STRUT) property = which;
    }
    long values[12] = {};
    int count = 0;
    auto read = [&](Atom a) -> bool {
        unsigned long n = 0;
        unsigned char* data = ReadPropertyData(client, a, &n, 32);
        if (!data) return false;
        // More than twelve values is no strut at all.
        count = n > 12 ? 13 : static_cast<int>(n);
        // Xlib hands out 32-bit property items as longs, hence the cast. The count of 13 is kept
        // as a mark that StrutRectsFromValues refuses, while the copy stops at twelve.
        for (int i = 0; i < count && i < 12; ++i) values[i] = reinterpret_cast<long*>(data)[i];
        XFree(data);
        return true;
    };
    if (which == None) {
        // The fallback depends on whether data was found, not on its validity: a partial property
        // with too many values still hides the plain one.
        if (!read(XA_NET_WM_STRUT_PARTIAL)) read(XA_NET_WM_STRUT);
    } else if (property != None) {
        read(property);
    }
    // A missing property leaves the count at 0 and the new rectangles empty, so removing a strut
    // clears the stored one and is reported as a change.
    if (count > 0) StrutRectsFromValues(values, count, DesktopWidth(), DesktopHeight(), next);
    bool same = true;
    for (int i = 0; i < 4; ++i) same = same && next[i] == strutRects[i];
    if (same) return false;
    for (int i = 0; i < 4; ++i) strutRects[i] = next[i];
    return true;
}

bool Lumo::HasStrut() const {
    for (const Rect& r : strutRects)
        if (r.width != 0) return true;
    return false;
}

void Lumo::ResetStruts() {
    // These 1x1 marks differ from the empty rectangles of a client without struts, so the next
    // ReadStrut reports a change even then. Until that read, HasStrut returns true.
    for (Rect& r : strutRects) r = Rect{0, 0, 1, 1};
}
