// The frame's bounding shape: the client's own shape (for shaped clients)
// joined with the title bar and the borders.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <vector>

#include "config/decor_theme.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"

namespace {

XRectangle ToX(const Rect& r) {
    return XRectangle{static_cast<short>(r.x), static_cast<short>(r.y),
                      static_cast<unsigned short>(r.width), static_cast<unsigned short>(r.height)};
}

// An unmapped window the frame shapes are put together on. Every shape
// change of a mapped frame makes the server work out the clipping of all
// its siblings again; built here, a frame's shape is set in one request.
// It lives inside the focus holder, so that the root's children stay as
// they are.
Window ShapeScratch() {
    static Display* owner = nullptr;
    static Window parent = 0, scratch = 0;
    const Window want = gDesktop.focusHolder ? gDesktop.focusHolder : gRoot;
    if (owner != gDisplay || parent != want || !scratch) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        scratch = XCreateWindow(gDisplay, want, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                CWOverrideRedirect, &a);
        owner = gDisplay;
        parent = want;
    }
    return scratch;
}

// The frames whose shape waits for the end of the live FrameShapeBatch,
// with the force of their last ShapeFrame.
int gShapeBatchDepth = 0;
std::vector<std::pair<Lumo*, bool>> gShapeBatchPending;

}  // namespace

FrameShapeBatch::FrameShapeBatch() { ++gShapeBatchDepth; }

FrameShapeBatch::~FrameShapeBatch() {
    if (--gShapeBatchDepth > 0) return;
    std::vector<std::pair<Lumo*, bool>> pending;
    pending.swap(gShapeBatchPending);
    for (auto [lumo, force] : pending) lumo->ShapeFrame(force);
}

void Lumo::ShapeFrame(bool force) {
    if (!gHasShape || !gDisplay || !frame || frame == gRoot) return;
    const bool shaped = HasFlag(WF_SHAPED);
    // A theme with shaped corners cuts the frame to its parts.
    const bool theme = gDecorTheme && gDecorTheme->shapedCorners;
    if (!force && !shaped && !theme) return;
    if (gShapeBatchDepth > 0) {
        for (auto& p : gShapeBatchPending)
            if (p.first == this) {
                p.second = force;
                return;
            }
        gShapeBatchPending.push_back({this, force});
        return;
    }
    uint32_t top = 0, bottom = 0, left = 0, right = 0, title = 0, edge = 0;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const int cx = static_cast<int>(left);
    const int cy = static_cast<int>(top + title + edge);
    // The rectangles of the shape: the client's area first (unless the
    // client's own shape is taken), then the parts.
    std::vector<XRectangle> rects;
    if (!shaped && theme) {
        rects.push_back(XRectangle{static_cast<short>(cx), static_cast<short>(cy),
                                   static_cast<unsigned short>(clientRect.width),
                                   static_cast<unsigned short>(clientRect.height)});
    } else if (!shaped) {
        rects.push_back(XRectangle{0, 0, static_cast<unsigned short>(frameRect.width),
                                   static_cast<unsigned short>(frameRect.height)});
    }
    if (HasFlag(WF_TITLE)) rects.push_back(ToX(titleRect));
    if (HasFlag(WF_BORDER)) {
        if (theme) {
            for (const Rect& s : sideRects) rects.push_back(ToX(s));
        } else {
            const int fw = static_cast<int>(frameRect.width);
            const int fh = static_cast<int>(frameRect.height);
            const int band = fh - static_cast<int>(top + edge + bottom + title);
            rects.push_back(ToX(Rect{0, 0, frameRect.width, top + title + edge}));
            rects.push_back(ToX(Rect{0, cy, left, static_cast<uint32_t>(band > 0 ? band : 0)}));
            rects.push_back(ToX(Rect{0, fh - static_cast<int>(bottom), frameRect.width, bottom}));
            rects.push_back(ToX(Rect{fw - static_cast<int>(right), cy, right,
                                     static_cast<uint32_t>(band > 0 ? band : 0)}));
        }
    }
    if (theme && HasFlag(WF_BORDER_EDGE))
        for (const Rect& e : edgeRects) rects.push_back(ToX(e));
    const bool withCorners = HasFlag(WF_BORDER) && theme;
    // What the shape is made of. A client's own shape is not known here, so
    // a shaped client's frame is always built anew; any other frame keeps a
    // shape made of the same parts.
    std::vector<long> parts;
    parts.reserve(rects.size() * 4 + 13);
    for (const XRectangle& r : rects) parts.insert(parts.end(), {r.x, r.y, r.width, r.height});
    if (withCorners)
        for (int i = 0; i < 4; ++i)
            parts.insert(parts.end(),
                         {static_cast<long>(corners[i]), cornerRects[i].x, cornerRects[i].y});
    if (!shaped && shapeParts == parts) return;
    XErrorTrap trap;
    const Window scratch = ShapeScratch();
    if (shaped) {
        XShapeCombineShape(gDisplay, scratch, ShapeBounding, cx, cy, client, ShapeBounding,
                           ShapeSet);
        if (!rects.empty())
            XShapeCombineRectangles(gDisplay, scratch, ShapeBounding, 0, 0, rects.data(),
                                    static_cast<int>(rects.size()), ShapeUnion, Unsorted);
    } else {
        XShapeCombineRectangles(gDisplay, scratch, ShapeBounding, 0, 0, rects.data(),
                                static_cast<int>(rects.size()), ShapeSet, Unsorted);
    }
    if (withCorners)
        for (int i = 0; i < 4; ++i)
            if (corners[i])
                XShapeCombineShape(gDisplay, scratch, ShapeBounding, cornerRects[i].x,
                                   cornerRects[i].y, corners[i], ShapeBounding, ShapeUnion);
    XShapeCombineShape(gDisplay, frame, ShapeBounding, 0, 0, scratch, ShapeBounding, ShapeSet);
    shapeParts = shaped ? std::vector<long>{} : std::move(parts);
}

void Lumo::InitShape(bool force) {
    if (gHasShape && gDisplay && client && client != gRoot) {
        frameShapeForced = force;
        {
            XErrorTrap trap;
            XShapeSelectInput(gDisplay, client, ShapeNotifyMask);
        }
        bool shaped = false;
        if (ReadBoundingShaped(client, &shaped) && shaped) SetFlags(WF_SHAPED);
        ShapeFrame(force);
    }
    if (HasFlag(WF_SHAPED) && gDisplay && frame && frame != gRoot) SetFrameShadow(0);
}
