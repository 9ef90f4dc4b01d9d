/*
 * Turns grid, screen and frame numbers into page-area sizes, frame positions and scaled
 * coordinates, keeping no state between calls. CalcMaximizedPageArea takes its first size from
 * CalcPageAreaSize and then shrinks it to fit, while DesktopToPagerRect places its corner through
 * DesktopToPagerPoint. The conversions multiply in 64 bits before they divide, then cut the result
 * back to a range X can take. PagerToDesktopPoint undoes DesktopToPagerPoint only as far as
 * integer division allows.
 */
#include "shell/pager_geometry.h"

#include <cstdint>

namespace {

int32_t AtLeastOne(int64_t v) { return v < 1 ? 1 : static_cast<int32_t>(v > 32767 ? 32767 : v); }

}  // namespace

// Cells are rounded down before the total is formed, so a width of 100 on 3 columns gives cells of
// 33 and a width of 99. With one side given, the other follows the desktop's shape: width 300 on 3
// x 2 pages of 1920 x 1080 gives cells of 100 x 56, in all 300 x 112.
IntPair CalcPageAreaSize(int w, int h, int c, int r, int dw, int dh, bool embedded) {
    if (c < 1 || r < 1) return IntPair{0, 0};
    if (dw < 1) dw = 1;
    if (dh < 1) dh = 1;
    int64_t pw, ph;
    if (w > 0 && h > 0) {
        pw = w / c;
        ph = h / r;
    } else if (w > 0) {
        pw = w / c;
        ph = pw * dh / dw;
    } else if (h > 0) {
        ph = h / r;
        pw = ph * dw / dh;
    } else {
        pw = 102 / c;
        ph = pw * dh / dw;
    }
    // Conversions divide by the cell size.
    const int32_t cw = AtLeastOne(pw), ch = AtLeastOne(ph);
    int32_t width = static_cast<int32_t>(AtLeastOne(static_cast<int64_t>(c) * cw));
    const int32_t height = static_cast<int32_t>(AtLeastOne(static_cast<int64_t>(r) * ch));
    if (embedded && width < height) width = height;
    return IntPair{width, height};
}

Rect CalcMaximizedPageArea(int sw, int sh, int c, int r, int dw, int dh, bool embedded) {
    const int mw = sw - 6, mh = sh - 18;
    const IntPair s = sw > sh ? CalcPageAreaSize(0, mh, c, r, dw, dh, embedded)
                              : CalcPageAreaSize(mw, 0, c, r, dw, dh, embedded);
    const int w = s.first, h = s.second;
    // On a 1920 x 1080 root with 3 x 2 pages of that shape, fitting the height gives 2832 x 1062;
    // that is wider than 1914, so both sides shrink, the height to 717.
    double scale = 1.0;
    if (h > mh && h > 0)
        scale = static_cast<double>(mh) / h;
    else if (w > mw && w > 0)
        scale = static_cast<double>(mw) / w;
    int nw = static_cast<int>(w * scale), nh = static_cast<int>(h * scale);
    // A side within 99 pixels of the room takes all of it, which also makes up for rounding.
    if (nw >= sw - 105) nw = mw;
    if (nh >= sh - 117) nh = mh;
    Rect out;
    out.x = mw > nw ? (mw - nw) / 2 : 0;
    out.y = mh > nh ? (mh - nh) / 2 : 0;
    out.width = static_cast<uint32_t>(nw > 1 ? nw : 1);
    out.height = static_cast<uint32_t>(nh > 1 ? nh : 1);
    return out;
}

bool IsMaximizedSize(uint32_t width, uint32_t height, const Rect& m) {
    // One side near the maximum is enough. The signed difference keeps a maximum below 10 from
    // wrapping.
    return static_cast<int64_t>(width) >= static_cast<int64_t>(m.width) - 10 ||
           static_cast<int64_t>(height) >= static_cast<int64_t>(m.height) - 10;
}

Point CalcFreePagerPosition(const GeometrySpec& g, const Rect& work, int taskbarPosition, int sw,
                            int sh) {
    int64_t x = work.x + static_cast<int64_t>(g.x) + 3 * static_cast<int64_t>(g.xGravity);
    int64_t y = work.y + static_cast<int64_t>(g.y);
    if (g.yGravity == -1) y -= 16;
    if (g.yGravity == -2) y -= 19;
    // The far edge follows the work area: a height of 1050 on a screen of 1080 lifts the frame by
    // 30.
    if ((taskbarPosition == 0 || taskbarPosition == 1) && g.yGravity == -2)
        y += static_cast<int64_t>(work.height) - sh;
    if ((taskbarPosition == 2 || taskbarPosition == 3) && g.xGravity == -2)
        x += static_cast<int64_t>(work.width) - sw;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    return Point{ClampXCoordinate(x), ClampXCoordinate(y)};
}

Point DesktopToPagerPoint(const PagerScale& s, const Point& p) {
    const int64_t W = s.screenWidth > 0 ? s.screenWidth : 1;
    const int64_t H = s.screenHeight > 0 ? s.screenHeight : 1;
    // With pages 100 wide on a 1920 screen, x 960 becomes 50, and 150 when the leftmost column is
    // -1.
    const int64_t x = static_cast<int64_t>(p.x) * s.pageWidth / W -
                      static_cast<int64_t>(s.topLeftColumn) * s.pageWidth;
    const int64_t y = static_cast<int64_t>(p.y) * s.pageHeight / H -
                      static_cast<int64_t>(s.topLeftRow) * s.pageHeight;
    return Point{ClampXCoordinate(x), ClampXCoordinate(y)};
}

Rect DesktopToPagerRect(const PagerScale& s, const Rect& r) {
    const Point p = DesktopToPagerPoint(s, Point{r.x, r.y});
    const int64_t W = s.screenWidth > 0 ? s.screenWidth : 1;
    const int64_t H = s.screenHeight > 0 ? s.screenHeight : 1;
    const int64_t w = static_cast<int64_t>(r.width) * s.pageWidth / W - 2;
    const int64_t h = static_cast<int64_t>(r.height) * s.pageHeight / H - 2;
    return Rect{p.x, p.y, static_cast<uint32_t>(AtLeastOne(w)),
                static_cast<uint32_t>(AtLeastOne(h))};
}

Point PagerToDesktopPoint(const PagerScale& s, const Point& p) {
    const int64_t pw = s.pageWidth > 0 ? s.pageWidth : 1;
    const int64_t ph = s.pageHeight > 0 ? s.pageHeight : 1;
    // The same scale takes x 150 back to 2880 - 1920 = 960.
    const int64_t x = static_cast<int64_t>(p.x) * s.screenWidth / pw +
                      static_cast<int64_t>(s.screenWidth) * s.topLeftColumn;
    const int64_t y = static_cast<int64_t>(p.y) * s.screenHeight / ph +
                      static_cast<int64_t>(s.screenHeight) * s.topLeftRow;
    return Point{ClampXCoordinate(x), ClampXCoordinate(y)};
}
