// Frame geometry: the rectangles of the frame parts, the frame rectangle of
// a client rectangle, moving and resizing the whole frame and keeping a
// window on screen.
#include "wm/frame_geometry.h"

#include <X11/Xlib.h>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "widgets/frame_button.h"
#include "wm/frame_metrics.h"
#include "wm/lumo.h"
#include "wm/maximize.h"
#include "wm/panels.h"
#include "wm/placement.h"
#include "wm/window_observer.h"

int gTitleBarHeight = 0;
int gFrameTopHeight = 0;
int gFrameBottomHeight = 0;
int gFrameLeftWidth = 0;
int gFrameRightWidth = 0;
int gTitleGap = 3;

int gFrameTopLeftWidth = 18, gFrameTopLeftHeight = 18;
int gFrameTopRightWidth = 18, gFrameTopRightHeight = 18;
int gFrameBottomLeftWidth = 18, gFrameBottomLeftHeight = 18;
int gFrameBottomRightWidth = 18, gFrameBottomRightHeight = 18;
int gMenuButtonWidth = 16, gMenuButtonHeight = 16;
int gMinimizeButtonWidth = 16, gMinimizeButtonHeight = 14;
int gMaximizeButtonWidth = 16, gMaximizeButtonHeight = 14;
int gCloseButtonWidth = 16, gCloseButtonHeight = 14;

namespace {
Rect MakeRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // A part never gets an empty or negative size.
    return Rect{x, y, static_cast<uint32_t>(w < 1 ? 1 : w), static_cast<uint32_t>(h < 1 ? 1 : h)};
}

Point VisibleOrigin() { return ShownPageOrigin(); }

// Where the part windows of a frame that was just created sit.
struct CreatedParts {
    const Lumo* lumo = nullptr;
    Rect container, title, ctrlButton, corners[4], sides[4], edges[4];
    // The frame as created on the screen, and the client's size then.
    Rect frame;
    uint32_t clientWidth = 0, clientHeight = 0;
};
CreatedParts gCreated;

bool SameRect(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

void NoteClientSize(uint32_t width, uint32_t height) {
    gCreated.clientWidth = width;
    gCreated.clientHeight = height;
}

void NoteFrameCreated(const Rect& onScreen) { gCreated.frame = onScreen; }

void NoteFramePartsCreated(const Lumo* lumo) {
    const CreatedParts before = gCreated;
    gCreated = CreatedParts{};
    if (!lumo) return;
    gCreated.lumo = lumo;
    gCreated.frame = before.frame;
    gCreated.clientWidth = before.clientWidth;
    gCreated.clientHeight = before.clientHeight;
    gCreated.container = lumo->containerRect;
    gCreated.title = lumo->titleRect;
    gCreated.ctrlButton = lumo->ctrlButtonRect;
    for (int i = 0; i < 4; ++i) {
        gCreated.corners[i] = lumo->cornerRects[i];
        gCreated.sides[i] = lumo->sideRects[i];
        gCreated.edges[i] = lumo->edgeRects[i];
    }
}

void Lumo::CalcFramePos(const Rect& fr, Rect* container, Rect* title, Rect* cornerOut,
                        Rect* sideOut, Rect* edgeOut, Rect* ctrl, Rect* buttons) const {
    uint32_t top, bottom, left, right, ti, edge;
    GetFrameBorders(&top, &bottom, &left, &right, &ti, &edge);
    const int32_t W = static_cast<int32_t>(fr.width), H = static_cast<int32_t>(fr.height);
    const int32_t T = static_cast<int32_t>(top), Bo = static_cast<int32_t>(bottom);
    const int32_t L = static_cast<int32_t>(left), R = static_cast<int32_t>(right);
    const int32_t TI = static_cast<int32_t>(ti), E = static_cast<int32_t>(edge);
    const bool B = HasFlag(WF_BORDER);
    const int32_t TB = gTitleBarHeight;
    const int32_t lw = gFrameLeftWidth, rw = gFrameRightWidth;
    const int32_t th = gFrameTopHeight, bh = gFrameBottomHeight;

    Rect cont = MakeRect(L, T + TI + E, W - L - R, H - T - Bo - TI - E);
    Rect tit = MakeRect(B ? lw : 0, B ? th : 0, W - (B ? lw + rw : 0), TB);

    int32_t cw[4], ch[4];
    if (gDecorTheme) {
        cw[0] = gFrameTopLeftWidth, ch[0] = gFrameTopLeftHeight;
        cw[1] = gFrameTopRightWidth, ch[1] = gFrameTopRightHeight;
        cw[2] = gFrameBottomLeftWidth, ch[2] = gFrameBottomLeftHeight;
        cw[3] = gFrameBottomRightWidth, ch[3] = gFrameBottomRightHeight;
    } else {
        ch[0] = ch[1] = th + TB;
        ch[2] = ch[3] = bh + TB;
        cw[0] = cw[2] = lw + TB;
        cw[1] = cw[3] = rw + TB;
    }
    Rect c[4] = {MakeRect(0, 0, cw[0], ch[0]), MakeRect(W - cw[1], 0, cw[1], ch[1]),
                 MakeRect(0, H - ch[2], cw[2], ch[2]),
                 MakeRect(W - cw[3], H - ch[3], cw[3], ch[3])};
    Rect s[4] = {
        MakeRect(0, ch[0], lw, H - ch[0] - ch[2]), MakeRect(W - rw, ch[1], rw, H - ch[1] - ch[3]),
        MakeRect(cw[0], 0, W - cw[0] - cw[1], th), MakeRect(cw[2], H - bh, W - cw[2] - cw[3], bh)};
    const int32_t X0 = B ? lw : 0;
    const int32_t G = HasFlag(WF_TITLE) ? gTitleGap : gEdgeWidth;
    const int32_t edgeHeight = H - TI - T - Bo - G + 1;
    const int32_t innerWidth = W - (B ? lw + rw : 0);
    Rect e[4] = {MakeRect(X0, T + TI + G, gEdgeWidth, edgeHeight),
                 MakeRect(W - R, T + TI + G, gEdgeWidth, edgeHeight),
                 MakeRect(X0, T + TI, innerWidth, G), MakeRect(X0, H - Bo, innerWidth, gEdgeWidth)};

    const int32_t tw = static_cast<int32_t>(tit.width), tHeight = static_cast<int32_t>(tit.height);
    Rect cb = MakeRect(2, (tHeight - gMenuButtonHeight) / 2, gMenuButtonWidth, gMenuButtonHeight);
    int32_t closeX = tw - gCloseButtonWidth;
    int32_t maxX = tw - 4 - gMaximizeButtonWidth - gCloseButtonWidth;
    int32_t minX = tw - 4 - gMinimizeButtonWidth - gMaximizeButtonWidth - gCloseButtonWidth;
    if (!HasFlag(WF_BUTTON3)) {
        minX = maxX;
        maxX = closeX;
    }
    if (!HasFlag(WF_BUTTON2)) minX = maxX;
    Rect bt[3] = {MakeRect(minX, (tHeight - gMinimizeButtonHeight) / 2, gMinimizeButtonWidth,
                           gMinimizeButtonHeight),
                  MakeRect(maxX, (tHeight - gMaximizeButtonHeight) / 2, gMaximizeButtonWidth,
                           gMaximizeButtonHeight),
                  MakeRect(closeX, (tHeight - gCloseButtonHeight) / 2, gCloseButtonWidth,
                           gCloseButtonHeight)};

    if (container) *container = cont;
    if (title) *title = tit;
    if (ctrl) *ctrl = cb;
    for (int i = 0; i < 4; ++i) {
        if (cornerOut) cornerOut[i] = c[i];
        if (sideOut) sideOut[i] = s[i];
        if (edgeOut) edgeOut[i] = e[i];
    }
    if (buttons)
        for (int i = 0; i < 3; ++i) buttons[i] = bt[i];
}

// The frame rectangle that holds a client rectangle, without gravity or
// page snapping (the re-fit of Desktop::FindWindow).
void Lumo::CalcFrameRect(Rect* out, const Point& origin) const {
    if (!out) return;
    uint32_t top, bottom, left, right, title, edge;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    out->x = clientRect.x + origin.x;
    out->y = clientRect.y + origin.y;
    out->width = clientRect.width + left + right;
    out->height = clientRect.height + top + bottom + title + edge;
}

void Lumo::CalcFrameRect(const Rect& r, bool addWorkArea, bool constrain, bool noSnapping) {
    uint32_t top, bottom, left, right, title, edge;
    GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const GravityOffset* g = GetGravityOffset(-1);
    const int32_t bw = origBorderWidth;
    const int32_t T = static_cast<int32_t>(top + title + edge);
    const int32_t Bo = static_cast<int32_t>(bottom);

    Point o = VisibleOrigin();
    if (!noSnapping) {
        Point ref{r.x, r.y};
        if (CenterWindowPos)
            ref = Point{r.x + static_cast<int32_t>(r.width / 2),
                        r.y + static_cast<int32_t>(r.height / 2)};
        SnapToPage(&o, ref, static_cast<int>(gScreenRect.width),
                   static_cast<int>(gScreenRect.height));
    }
    const bool sticky = HasFlag(WF_STICKY);
    int32_t fx = (addWorkArea ? gWorkArea.x : 0) + r.x + (sticky ? o.x : 0) +
                 (static_cast<int32_t>(left) - bw) * g->x;
    int32_t fy = (addWorkArea ? gWorkArea.y : 0) + r.y + (sticky ? o.y : 0);
    if (g->y == -1) fy += bw - T;
    if (g->y == -2) fy += 2 * bw - (T + Bo);
    if (const TaskbarPanel* bar = UseTaskbar ? CurrentTaskbar() : nullptr) {
        const Rect& tr = bar->CurrentRect();
        if ((bar->position == 0 || bar->position == 1) && g->y == -2)
            fy -= static_cast<int32_t>(tr.height);
        if ((bar->position == 2 || bar->position == 3) && g->x == -2)
            fx -= static_cast<int32_t>(tr.width);
    }
    if (fx < o.x) fx = o.x;
    if (fy < o.y) fy = o.y;
    frameRect.x = fx;
    frameRect.y = fy;
    frameRect.width = r.width + left + right;
    frameRect.height = r.height + top + title + edge + bottom;
    if (!constrain) return;

    ConstrainFrameRect(this, r.width, r.height);
}

void ConstrainFrameRect(Lumo* l, uint32_t clientWidth, uint32_t clientHeight) {
    uint32_t top, bottom, left, right, title, edge;
    l->GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
    const XSizeHints& h = l->sizeHints;
    uint32_t minW = 0, minH = 0;
    if (h.min_width >= 1 && static_cast<uint32_t>(h.min_width) == clientWidth)
        minW = left + static_cast<uint32_t>(h.min_width) + right;
    if (h.min_height >= 1 && static_cast<uint32_t>(h.min_height) == clientHeight)
        minH = top + static_cast<uint32_t>(h.min_height) + bottom + title + edge;
    Rect c = l->frameRect;
    ConstrainWindowRect(&c, l);
    if (c.width < minW) c.width = minW;
    if (c.height < minH) c.height = minH;
    if (c != l->frameRect) l->SetFrameRect(c, true, true);
}

void Lumo::ConfigureFrame(bool withClient) {
    if (!gDisplay || !frame) return;
    const uint32_t oldTitleWidth = titleRect.width;
    CalcFramePos(frameRect, &containerRect, &titleRect, cornerRects, sideRects, edgeRects,
                 &ctrlButtonRect, buttonRects);
    const Point o = VisibleOrigin();
    const Rect onScreen =
        ClampXRect(static_cast<int64_t>(frameRect.x) - o.x, static_cast<int64_t>(frameRect.y) - o.y,
                   frameRect.width, frameRect.height);
    // Right after the frame was created it and its parts are where they were
    // created: only the ones the layout puts elsewhere move.
    const CreatedParts created = gCreated;
    const bool fresh = created.lumo == this;
    gCreated = CreatedParts{};
    if (!(fresh && SameRect(onScreen, created.frame))) {
        // A server that cannot back a frame of the size a client asked for
        // (a redirected window needs a pixmap of its size) refuses it with
        // BadAlloc; the frame then keeps its former size.
        XErrorTrap trap;
        XMoveResizeWindow(gDisplay, frame, onScreen.x, onScreen.y, onScreen.width, onScreen.height);
    }
    auto place = [fresh](Window w, const Rect& r, const Rect& created) {
        if (w && !(fresh && SameRect(r, created)))
            XMoveResizeWindow(gDisplay, w, r.x, r.y, r.width, r.height);
    };
    place(container, containerRect, created.container);
    const bool clientSized = fresh && created.clientWidth == containerRect.width &&
                             created.clientHeight == containerRect.height;
    if (withClient && client && !clientLost && !clientSized) {
        XErrorTrap trap;
        XResizeWindow(gDisplay, client, containerRect.width, containerRect.height);
    }
    if (HasFlag(WF_BORDER))
        for (int i = 0; i < 4; ++i) {
            place(sides[i], sideRects[i], created.sides[i]);
            place(corners[i], cornerRects[i], created.corners[i]);
        }
    if (HasFlag(WF_BORDER_EDGE))
        for (int i = 0; i < 4; ++i) place(edges[i], edgeRects[i], created.edges[i]);
    if (HasFlag(WF_TITLE)) {
        place(ctrlButton, ctrlButtonRect, created.ctrlButton);
        place(titleBar, titleRect, created.title);
        for (int i = 0; i < 3; ++i)
            if (frameButtons[i] && !SameRect(frameButtons[i]->rect, buttonRects[i]))
                frameButtons[i]->MoveResize(buttonRects[i]);
        if (titleRect.width != oldTitleWidth) {
            MakeShortTitle();
            // A title bar of another width loses its contents: its exposure
            // draws the shortened title. Only a gradient, which is as wide
            // as the bar, needs a new background first.
            if (GradTitlebar) {
                if (inactiveTitleGradient) XFreePixmap(gDisplay, inactiveTitleGradient);
                if (activeTitleGradient) XFreePixmap(gDisplay, activeTitleGradient);
                inactiveTitleGradient = activeTitleGradient = 0;
                DrawTitle(true, false);
            }
        }
    }
    // The frame's bounding shape is built from the part rectangles: a shaped
    // frame follows its new size here rather than at the client's next
    // ShapeNotify.
    ShapeFrame(frameShapeForced);
    NotifyWindowMoved(this, frameRect, true);
    UpdateDecoHash(0);
}

void Lumo::KeepOnScreen(bool currentPage) {
    if (!CurrentPageGrid()) {
        AssertFailed("frame", 1097);
        return;
    }
    Point o = CurrentPageGrid()->origin;
    const bool bigState = (state & (WS_MAXIMIZED | WS_FULLSCREEN)) != 0;
    if (currentPage) {
        if (!bigState) {
            Point corner{frameRect.x - o.x, frameRect.y - o.y};
            if (!OneClickRun && PointInRect(corner, gWorkArea)) return;
            const Rect before = frameRect;
            const Point pageBefore = CurrentPageGrid()->origin;
            CalcFrameRect(clientRect, true, OneClickRun, true);
            SendConfigureNotify();
            if (frameRect != before && CurrentPageGrid()->origin == pageBefore && frame &&
                gDisplay) {
                XMoveWindow(gDisplay, frame, frameRect.x - o.x, frameRect.y - o.y);
                NotifyWindowMoved(this, frameRect, true);
            }
            return;
        }
    } else {
        SnapToPage(&o, ReferencePoint(frameRect), static_cast<int>(gScreenRect.width),
                   static_cast<int>(gScreenRect.height));
        if (!bigState) {
            SetFrameRect(frameRect, false, false);
            return;
        }
    }
    // A maximised or fullscreen window fills its area again by the rules of
    // maximising: the client's maximum size, base size and increments, and
    // centred where it falls short of the area.
    if (!mapped) return;
    // A fullscreen window's size is capped by the whole screen, not by the
    // work area, so that it still covers the screen when a dock or the
    // taskbar reserves part of it.
    const bool fullscreen = (state & WS_FULLSCREEN) && gRootLumo;
    const Rect area = fullscreen ? gRootLumo->frameRect : gWorkArea;
    Rect r = MaximizedFrameIn(this, area, fullscreen ? &area : nullptr);
    r.x += o.x;
    r.y += o.y;
    SetFrameRect(r, true, true);
    ConfigureFrame(true);
    SendConfigureNotify();
}

void Lumo::AnimateFrame(const Rect&, const Rect&) {
    // The move effect lands with the stacking animations; without it the
    // frame simply is at its target.
}
