/*
 * Turns a pointer position into the frame rectangle of one resize step. The Lumo method collects
 * the taskbar's place and the size hints, the hints are brought into range, and RoundResizeRect
 * then works on the horizontal and vertical axis separately. Each axis is fitted to whole
 * increments, limited to the minimum and maximum, cut at the taskbar if need be and limited again.
 * When a left or top edge is dragged, its position is derived from the anchor and the final
 * length, so the opposite edge stays still. The arithmetic is 64-bit and is narrowed only when the
 * result is stored.
 */
#include "wm/resize_increments.h"

#include <algorithm>
#include <cstdint>

#include "config/variables.h"
#include "core/geometry.h"
#include "core/screens.h"
#include "wm/lumo.h"
#include "wm/panels.h"

namespace {

// Also stands in for a maximum the client did not give.
constexpr int64_t kMaxLength = 32767;

int ClampLength(long v) { return static_cast<int>(std::clamp<long>(v, 0, kMaxLength)); }

// The inner length L in whole increments k, rounded to the nearer one.
int64_t Fit(int64_t length, int64_t k) {
    // With k = 10, 96 leaves a rest of 6 and becomes 100, while 95 leaves 5, which is not above k
    // / 2, and becomes 90. Negative lengths round toward zero (-7 gives 0) and are left for Limit
    // to correct. k must be at least 1.
    int64_t whole = length / k * k;
    if (length - whole > k / 2) whole += k;
    return whole;
}

// One axis of the step: the outer length and the position of its near side.
struct Axis {
    int64_t pos, len;
};

// The minimum (at least 1 pixel of client, never below the base size) and
// the maximum of one axis; near: the dragged edge is the near side, whose
// position follows the anchor.
void Limit(Axis* a, int64_t anchor, bool near, int64_t deco, int64_t base, int64_t min,
           int64_t max) {
    // With deco 10, base 20 and min 0, a length of 5 has an inner length of -5 and becomes 30. An
    // inner length that is positive but too small gets the minimum as it is, even if that is not a
    // whole number of increments.
    const int64_t inner = a->len - deco;
    if (inner <= 0)
        a->len = std::max({min, base, int64_t{1}}) + deco;
    else if (inner < min)
        a->len = min + deco;
    // Tested last, so the maximum wins over the minimum and the base size.
    if (a->len - deco > max) a->len = std::max(max, int64_t{1}) + deco;
    if (near) a->pos = anchor - a->len;
}

int32_t ToCoord(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
// The upper bound is twice kMaxLength because client and decoration may each reach it. The lower
// bound is 1, as X refuses windows of zero size.
uint32_t ToSize(int64_t v) {
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 1, 2 * kMaxLength));
}

}  // namespace

// The fields are read without looking at h.flags, so one that the client did not set must hold 0
// here.
ResizeLimits ResizeLimitsFromHints(const XSizeHints& h) {
    ResizeLimits l;
    l.baseWidth = ClampLength(h.base_width);
    l.baseHeight = ClampLength(h.base_height);
    l.minWidth = ClampLength(h.min_width);
    l.minHeight = ClampLength(h.min_height);
    // Zero or a negative value means no maximum, not a maximum of nothing.
    l.maxWidth = h.max_width > 0 ? ClampLength(h.max_width) : static_cast<int>(kMaxLength);
    l.maxHeight = h.max_height > 0 ? ClampLength(h.max_height) : static_cast<int>(kMaxLength);
    l.incWidth = std::max(1, ClampLength(h.width_inc));
    l.incHeight = std::max(1, ClampLength(h.height_inc));
    // A minimum above the maximum: the maximum wins, so the size has one value.
    l.minWidth = std::min(l.minWidth, l.maxWidth);
    l.minHeight = std::min(l.minHeight, l.maxHeight);
    return l;
}

// *r is input as well as output: an axis that is not dragged keeps its position and length from
// it, though the limits still apply. If opposite directions are both set, left wins over right and
// top over bottom.
void RoundResizeRect(Rect* r, int dirs, const Point& anchor, const Point& p, const Point& deco,
                     const ResizeLimits& lim, const TaskbarClearance* tb) {
    if (!r) return;
    const bool left = dirs & kResizeLeft, right = dirs & kResizeRight;
    const bool top = dirs & kResizeTop, bottom = dirs & kResizeBottom;
    const int64_t dw = std::clamp<int64_t>(deco.x, 0, kMaxLength);
    const int64_t dh = std::clamp<int64_t>(deco.y, 0, kMaxLength);
    // Repeated here because the limits may not come from ResizeLimitsFromHints, and a zero
    // increment would divide by zero in Fit.
    const int64_t kw = std::max(1, lim.incWidth), kh = std::max(1, lim.incHeight);
    const int64_t bw = lim.baseWidth, bh = lim.baseHeight;
    Axis x{r->x, r->width}, y{r->y, r->height};

    if (left) {
        // Decoration and base size stay out of the rounding, so only the part above them counts in
        // increments. Anchor 500, pointer 293, dw 10, bw 0 and kw 8 give 197, fitted to 200; the
        // length is 210 and the left edge lands at 290, not 293.
        x.len = dw + bw + Fit(int64_t{anchor.x} - p.x - dw - bw, kw);
        x.pos = anchor.x - x.len;
    } else if (right) {
        x.len = dw + bw + Fit(int64_t{p.x} - anchor.x - dw - bw, kw);
    }
    if (top) {
        y.len = dh + bh + Fit(int64_t{anchor.y} - p.y - dh - bh, kh);
        y.pos = anchor.y - y.len;
    } else if (bottom) {
        y.len = dh + bh + Fit(int64_t{p.y} - anchor.y - dh - bh, kh);
    }
    Limit(&x, anchor.x, left, dw, bw, lim.minWidth, lim.maxWidth);
    Limit(&y, anchor.y, top, dh, bh, lim.minHeight, lim.maxHeight);

    if (tb && tb->active) {
        const Rect cur{ToCoord(x.pos), ToCoord(y.pos), ToSize(x.len), ToSize(y.len)};
        // A frame wholly outside the work area is not cut.
        if (RectsOverlap(cur, tb->workArea)) {
            const int64_t waTop = tb->workArea.y, waLeft = tb->workArea.x;
            bool refitW = false, refitH = false;
            // Only the edge being dragged toward the taskbar is cut; a frame that already lies
            // over it is left as it is when another edge moves.
            if (tb->position == 1 && top && y.pos < waTop) {
                y.len -= waTop - y.pos;
                y.pos = waTop;
                refitH = true;
            } else if (tb->position == 2 && left && x.pos < waLeft) {
                x.len -= waLeft - x.pos;
                refitW = true;
            } else if (tb->position == 3 && right && x.pos + x.len > tb->taskbar.x) {
                x.len = tb->taskbar.x - x.pos;
                refitW = true;
            } else if (tb->position == 0 && bottom && y.pos + y.len > tb->taskbar.y) {
                y.len = tb->taskbar.y - y.pos;
                refitH = true;
            }
            if (refitW) {
                // Rounds down, unlike Fit, because rounding up could push the edge back over the
                // taskbar. With dw 10, bw 0 and kw 8, a cut length of 205 becomes 202.
                x.len = dw + bw + (x.len - dw - bw) / kw * kw;
                if (left) x.pos = anchor.x - x.len;
            }
            if (refitH) {
                y.len = dh + bh + (y.len - dh - bh) / kh * kh;
                if (top) y.pos = anchor.y - y.len;
            }
            // Cutting at the taskbar never goes below the minimum size.
            Limit(&x, anchor.x, left, dw, bw, lim.minWidth, lim.maxWidth);
            Limit(&y, anchor.y, top, dh, bh, lim.minHeight, lim.maxHeight);
        }
    }
    r->x = ToCoord(x.pos);
    r->y = ToCoord(y.pos);
    r->width = ToSize(x.len);
    r->height = ToSize(y.len);
}

void Lumo::RoundToIncrements(Rect* out, int directions, const Point& anchor, const Point& pointer,
                             const Point& deco) const {
    TaskbarClearance tb;
    // A taskbar without a size (not laid out yet) is no limit.
    if (UseTaskbar && NoResizeOverTaskbar && CurrentTaskbar() &&
        CurrentTaskbar()->CurrentRect().width && CurrentTaskbar()->CurrentRect().height) {
        tb.active = true;
        tb.position = CurrentTaskbar()->position;
        tb.taskbar = CurrentTaskbar()->CurrentRect();
        tb.workArea = gWorkArea;
    }
    // tb is passed even when inactive; RoundResizeRect then skips the taskbar step.
    RoundResizeRect(out, directions, anchor, pointer, deco, ResizeLimitsFromHints(sizeHints), &tb);
}
