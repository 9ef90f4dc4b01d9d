/*
 * Finds the page a rectangle belongs to and fits frames into the usable area there. The
 * CenterWindowPos setting decides whether the corner or the centre of a rectangle chooses its page
 * and area. The fitting picks a page origin first, then a screen area, and then snaps and clamps
 * in grid coordinates.
 */
#include "wm/placement.h"

#include "config/variables.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"
#include "wm/panels.h"

Point ReferencePoint(const Rect& r) {
    if (!CenterWindowPos) return Point{r.x, r.y};
    return Point{r.x + static_cast<int32_t>(r.width / 2), r.y + static_cast<int32_t>(r.height / 2)};
}

int GetPageAtPoint(const Rect& r) {
    const PageGrid* paging = CurrentPageGrid();
    if (!paging) {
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
    // Columns count from the top-left page: with W 1000, topLeftPage.first -1 and rx -300, this is
    // 700 / 1000, column 0.
    int column = (rx - paging->topLeftPage.first * W) / W;
    int row = (ry - paging->topLeftPage.second * H) / H;
    return paging->PageNumber(column, row);
}

// A refused rectangle is left unchanged; windows with a strut are refused because they are not
// fitted to the area. A null lumo is accepted and counts as having a title and borders.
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
    // DW and DH serve only as snapping distances below; they are not taken off the frame's size.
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
    // A corner on page 0 decides its axis, even when the centre lies on the next page.
    if (B.x == 0) A.x = 0;
    if (B.y == 0) A.y = 0;

    // The point that chooses the screen area.
    Rect F = *r;
    if (CurrentPageGrid()) {
        // The extra screen areas are tested in screen coordinates, so the page origin comes off
        // here and is added to the chosen area afterwards.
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
    if (CurrentPageGrid()) {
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
    // Sizes up to 19 pixels off either way take the area's: with ah 1000, 985 and 1019 become
    // 1000, 980 stays.
    if (h - ah <= 19 && ah - h <= 19) h = ah;
    // Without a pager nothing may leave the area.
    if (!UsePager || !CurrentPager()) {
        if (w > aw) w = aw;
        if (h > ah) h = ah;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
    }
    // Edge snap.
    if (ax - DW < x && x < ax) x = ax;
    if (ay - DH < y && y < ay) y = ay;
    // Also pulls a near edge outward: with right 1000, DW 10, x 595 and w 400, 995 is past 990, so
    // x becomes 600.
    if (x > ax && x + w > right - DW) x = right - w;
    if (y > ay && y + h > bottom - DH) y = bottom - h;
    // Clamp.
    if (x < ax) x = ax;
    if (y < ay) y = ay;
    if (x + w > right) x = right - w;
    if (y + h > bottom) y = bottom - h;
    // Repeated because the lines above can push an oversized frame past the near edge: with ax 0,
    // right 1000 and w 1200, x becomes -200 and returns to 0. The top-left corner wins and the
    // overhang stays at the right and bottom.
    if (x < ax) x = ax;
    if (y < ay) y = ay;
    // Fill snap.
    if (x == ax && right - DW < ax + w && ax + w <= right + DW + 19) w = aw;
    // With ay 0, ah 1000 and DH 30, heights from 971 to 1049 become 1000. This runs after the
    // clamps, as it needs the final y.
    if (y == ay && bottom - DH < ay + h && ay + h <= bottom + DH + 19) h = ah;

    r->x = x;
    r->y = y;
    // An area that struts have closed leaves the frame its least size, as X
    // has no empty windows.
    r->width = static_cast<uint32_t>(w > 0 ? w : 1);
    r->height = static_cast<uint32_t>(h > 0 ? h : 1);
    return true;
}
