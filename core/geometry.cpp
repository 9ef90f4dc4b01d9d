#include "core/geometry.h"

#include <X11/Xutil.h>

#include <cstring>

#include "config/variables.h"
#include "core/log.h"
#include "core/screens.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"

bool PointInRect(const Point& p, const Rect& r) {
    int64_t right = static_cast<int64_t>(r.x) + r.width;
    int64_t bottom = static_cast<int64_t>(r.y) + r.height;
    return r.x <= p.x && p.x < right && r.y <= p.y && p.y < bottom;
}

// Edges are summed in 64 bits: no rectangle can overflow them.
bool RectInRect(const Rect& inner, const Rect& outer) {
    const int64_t ir = static_cast<int64_t>(inner.x) + inner.width;
    const int64_t orr = static_cast<int64_t>(outer.x) + outer.width;
    const int64_t ib = static_cast<int64_t>(inner.y) + inner.height;
    const int64_t ob = static_cast<int64_t>(outer.y) + outer.height;
    return inner.x >= outer.x && ir <= orr && inner.y >= outer.y && ib <= ob;
}

bool RectsOverlap(const Rect& a, const Rect& b) {
    const int64_t ar = static_cast<int64_t>(a.x) + a.width,
                  br = static_cast<int64_t>(b.x) + b.width;
    const int64_t ab = static_cast<int64_t>(a.y) + a.height,
                  bb = static_cast<int64_t>(b.y) + b.height;
    const int64_t w = (ar < br ? ar : br) - (a.x > b.x ? a.x : b.x);
    const int64_t h = (ab < bb ? ab : bb) - (a.y > b.y ? a.y : b.y);
    return w >= 1 && h >= 1;
}

int GetRectSideNearPoint(const Point& p, const Rect& r, int dx, int dy, bool horizontalFirst) {
    struct Probe {
        int32_t x, y;
        int side;
    };
    if (horizontalFirst) {
        const Probe probes[] = {{p.x + dx, p.y, -1},
                                {p.x - dx, p.y, +1},
                                {p.x + dx, p.y + dy, -1},
                                {p.x - dx, p.y - dy, +1}};
        for (const Probe& q : probes)
            if (PointInRect(Point{q.x, q.y}, r)) return q.side;
        return 0;
    }
    const Probe probes[] = {{p.x, p.y + dy, -1},      {p.x, p.y - dy, +1},
                            {p.x + dx, p.y + dy, -1}, {p.x + dx, p.y - dy, +1},
                            {p.x - dx, p.y + dy, -1}, {p.x - dx, p.y - dy, +1}};
    for (const Probe& q : probes)
        if (PointInRect(Point{q.x, q.y}, r)) return q.side;
    return 0;
}

bool IsDoubleClick(Time t1, Time t2, const Point& p1, const Point& p2, bool slow) {
    // Server times are 32-bit and wrap; the difference is taken unsigned.
    uint32_t dt = static_cast<uint32_t>(t2) - static_cast<uint32_t>(t1);
    uint32_t limit = DoubleClickTime > 0 ? static_cast<uint32_t>(DoubleClickTime) : 0;
    if (slow) {
        if (dt < limit || dt > 5u * limit) return false;
    } else if (dt > limit) {
        return false;
    }
    int32_t d = DoubleClickDistance;
    Rect square{p1.x - d, p1.y - d, static_cast<uint32_t>(2 * (d > 0 ? d : 0)),
                static_cast<uint32_t>(2 * (d > 0 ? d : 0))};
    return PointInRect(p2, square);
}

bool ParseGeometry(const char* text, GeometrySpec* out) {
    if (!text || !*text || !out) return false;
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    int mask = XParseGeometry(text, &x, &y, &w, &h);
    out->x = x;
    out->y = y;
    out->width = w;
    out->height = h;
    out->mask = static_cast<uint32_t>(mask);
    out->xGravity = (mask & XNegative) ? -2 : (mask & XValue) ? 0 : -1;
    out->yGravity = (mask & YNegative) ? -2 : (mask & YValue) ? 0 : -1;
    return true;
}

Point ReferencePoint(const Rect& r) {
    if (!CenterWindowPos) return Point{r.x, r.y};
    return Point{r.x + static_cast<int32_t>(r.width / 2), r.y + static_cast<int32_t>(r.height / 2)};
}

int GetPageAtPoint(const Rect& r) {
    if (!gPaging) {
        AssertFailed("util", 0);
        return 0;
    }
    int32_t W = static_cast<int32_t>(gScreenRect.width),
            H = static_cast<int32_t>(gScreenRect.height);
    if (W < 1 || H < 1) return 0;
    int32_t rx = r.x, ry = r.y;
    if (CenterWindowPos) {
        int32_t hw = static_cast<int32_t>(r.width / 2), hh = static_cast<int32_t>(r.height / 2);
        rx = r.x < 0 ? r.x - hw : r.x + hw;
        ry = r.y < 0 ? r.y - hh : r.y + hh;
    }
    int column = (rx - gPaging->topLeftPage.first * W) / W;
    int row = (ry - gPaging->topLeftPage.second * H) / H;
    return gPaging->PageNumber(column, row);
}

bool ConstrainWindowRect(Rect* r, Lumo* lumo) {
    if (!r || !gRootLumo || lumo == gRootLumo || r->x < -10000 || r->y < -10000) return false;
    if (lumo && lumo->HasStrut()) return false;
    // The frame is kept within what X can hold (a page origin may lie
    // beyond the 16-bit range of one screen, so only the sums are bounded).
    r->x = r->x > 0x3FFFFFFF ? 0x3FFFFFFF : r->x;
    r->y = r->y > 0x3FFFFFFF ? 0x3FFFFFFF : r->y;
    r->width = static_cast<uint32_t>(ClampXSize(r->width, 0));
    r->height = static_cast<uint32_t>(ClampXSize(r->height, 0));

    // Decoration sizes.
    const bool title = lumo ? lumo->HasFlag(WF_TITLE) : true;
    const bool borders = lumo ? lumo->HasFlag(WF_BORDER) : true;
    const int32_t BW = gFrameLeftWidth + gFrameRightWidth;
    const int32_t BH = gFrameTopHeight + gFrameBottomHeight;
    const int32_t TH = gTitleBarHeight + gTitleGap;
    const int32_t DW = borders ? BW : 0;
    const int32_t DH = (title ? TH : 0) + (borders ? BH : 0);

    // Origin of the page the rectangle belongs to.
    const int sw = static_cast<int>(gScreenRect.width), sh = static_cast<int>(gScreenRect.height);
    Point A, B;
    SnapToPage(&A, ReferencePoint(*r), sw, sh);
    SnapToPage(&B, Point{r->x, r->y}, sw, sh);
    if (!(A == B)) {
        Rect quarter{gWorkArea.x, gWorkArea.y, gWorkArea.width / 2, gWorkArea.height / 2};
        if (PointInRect(B, quarter)) A = B;
    }
    if (B.x == 0) A.x = 0;
    if (B.y == 0) A.y = 0;

    // The point that chooses the screen area.
    Rect F = *r;
    if (gPaging) {
        F.x -= A.x;
        F.y -= A.y;
    }
    if (borders) {
        F.x += gFrameLeftWidth + 1;
        F.y += gFrameTopHeight + 1;
    }
    if (title) F.y += TH + 1;
    const Rect& base = lumo ? F : *r;
    Point P{base.x, base.y};
    if (CenterWindowPos) {
        P.x += static_cast<int32_t>(base.width / 2);
        P.y += static_cast<int32_t>(base.height / 2);
    }

    Rect area = gWorkArea;
    if (gAreaRightOfPrimary.width && gAreaRightOfPrimary.height &&
        PointInRect(P, gAreaRightOfPrimary))
        area = gAreaRightOfPrimary;
    else if (gAreaBelowPrimary.width && gAreaBelowPrimary.height &&
             PointInRect(P, gAreaBelowPrimary))
        area = gAreaBelowPrimary;
    if (gPaging) {
        area.x += A.x;
        area.y += A.y;
    }
    const int32_t ax = area.x, ay = area.y;
    const int32_t aw = static_cast<int32_t>(area.width), ah = static_cast<int32_t>(area.height);
    const int32_t right = ax + aw, bottom = ay + ah;

    int32_t x = r->x, y = r->y;
    int32_t w = static_cast<int32_t>(r->width), h = static_cast<int32_t>(r->height);

    // Size snap.
    if (w - aw <= 19 && aw - w <= 19) w = aw;
    if (h - ah <= 19 && ah - h <= 19) h = ah;
    // Without a pager nothing may leave the area.
    if (!UsePager || !gPager) {
        if (w > aw) w = aw;
        if (h > ah) h = ah;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
    }
    // Edge snap.
    if (ax - DW < x && x < ax) x = ax;
    if (ay - DH < y && y < ay) y = ay;
    if (x > ax && x + w > right - DW) x = right - w;
    if (y > ay && y + h > bottom - DH) y = bottom - h;
    // Clamp.
    if (x < ax) x = ax;
    if (y < ay) y = ay;
    if (x + w > right) x = right - w;
    if (y + h > bottom) y = bottom - h;
    if (x < ax) x = ax;
    if (y < ay) y = ay;
    // Fill snap.
    if (x == ax && right - DW < ax + w && ax + w <= right + DW + 19) w = aw;
    if (y == ay && bottom - DH < ay + h && ay + h <= bottom + DH + 19) h = ah;

    r->x = x;
    r->y = y;
    // An area that struts have closed leaves the frame its least size, as X
    // has no empty windows.
    r->width = static_cast<uint32_t>(w > 0 ? w : 1);
    r->height = static_cast<uint32_t>(h > 0 ? h : 1);
    return true;
}
