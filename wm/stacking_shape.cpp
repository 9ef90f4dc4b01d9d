// The frame's bounding shape: the client's own shape (for shaped clients)
// joined with the title bar and the borders.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <vector>

#include "config/decor_theme.h"
#include "config/pending_wm.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "wm/property_reader.h"
#include "wm/atoms.h"
#include "wm/lumo.h"

namespace {

XRectangle ToX(const Rect& r) {
    return XRectangle{static_cast<short>(r.x), static_cast<short>(r.y),
                      static_cast<unsigned short>(r.width), static_cast<unsigned short>(r.height)};
}

}  // namespace

void Lumo::ShapeFrame(bool force) {
    if (!gHasShape || !gDisplay || !frame || frame == gRoot) return;
    const bool shaped = HasFlag(WF_SHAPED);
    // A theme with shaped corners cuts the frame to its parts.
    const bool theme = gDecorTheme && gDecorTheme->shapedCorners;
    if (!force && !shaped && !theme) return;
    uint32_t top = 0, bottom = 0, left = 0, right = 0, title = 0, edge = 0;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const int cx = static_cast<int>(left);
    const int cy = static_cast<int>(top + title + edge);
    XErrorTrap trap;
    int op = ShapeSet;
    if (shaped) {
        XShapeCombineShape(gDisplay, frame, ShapeBounding, cx, cy, client, ShapeBounding, ShapeSet);
        op = ShapeUnion;
    } else if (theme) {
        XRectangle r{static_cast<short>(cx), static_cast<short>(cy),
                     static_cast<unsigned short>(clientRect.width),
                     static_cast<unsigned short>(clientRect.height)};
        XShapeCombineRectangles(gDisplay, frame, ShapeBounding, 0, 0, &r, 1, ShapeSet, Unsorted);
        op = ShapeUnion;
    } else if (force) {
        XRectangle r{0, 0, static_cast<unsigned short>(frameRect.width),
                     static_cast<unsigned short>(frameRect.height)};
        XShapeCombineRectangles(gDisplay, frame, ShapeBounding, 0, 0, &r, 1, ShapeSet, Unsorted);
        op = ShapeUnion;
    }
    std::vector<XRectangle> rects;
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
    if (!rects.empty())
        XShapeCombineRectangles(gDisplay, frame, ShapeBounding, 0, 0, rects.data(),
                                static_cast<int>(rects.size()), op, Unsorted);
    if (HasFlag(WF_BORDER) && theme) {
        for (int i = 0; i < 4; ++i)
            if (corners[i])
                XShapeCombineShape(gDisplay, frame, ShapeBounding, cornerRects[i].x,
                                   cornerRects[i].y, corners[i], ShapeBounding, ShapeUnion);
    }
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
