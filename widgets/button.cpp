/*
 * Creates push-button windows and turns pointer events into redraws and clicks. Each window is
 * registered in an X context so that ButtonOf can find its object from an event; Initialize has to
 * run before the first button is created, or that button is not registered. A press sets the
 * pressed state and a release clears it, calling OnClick if the release counts as a click.
 * StringButton adds a centred label and follows the press to its end in an event loop of its own.
 */
#include "widgets/button.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/modal_wait.h"
#include "core/x_error_trap.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "widgets/tooltip.h"

XContext gButtonContext = 0;

// Gives null for a window that is not a registered button, so it can be asked about any event's
// window.
Button* ButtonOf(Window w) {
    XPointer p = nullptr;
    if (!gDisplay || !gButtonContext || !w) return nullptr;
    if (XFindContext(gDisplay, w, gButtonContext, &p) != 0) return nullptr;
    return reinterpret_cast<Button*>(p);
}

// Repeated calls keep the first context; a new one would lose the buttons already registered.
void Button::Initialize() {
    if (!gButtonContext) gButtonContext = XUniqueContext();
}

Button::Button(Window parentWindow, const Rect& r, int bitGravity, Pixmap background)
    : parent(parentWindow), rect(r) {
    // Made before the early return, so a button without a window still has a tooltip.
    tooltip = new Tooltip(nullptr);
    if (!gDisplay || !parent) return;
    XSetWindowAttributes a{};
    a.background_pixel = ButtonColor.pixel;
    // background_ holds either a pixel or a pixmap id, and backgroundIsPixel_ tells which, since
    // the two can be equal as numbers.
    background_ = a.background_pixel;
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   EnterWindowMask | LeaveWindowMask | PointerMotionMask | ExposureMask;
    unsigned long mask = CWBackPixel | CWEventMask;
    if (background != None) {
        a.background_pixmap = background;
        // CWBackPixel is taken out because X lets a background pixel override a pixmap when both
        // are given.
        mask = (mask & ~CWBackPixel) | CWBackPixmap;
        background_ = background;
        backgroundIsPixel_ = false;
    }
    if (bitGravity != ForgetGravity) {
        a.bit_gravity = bitGravity;
        mask |= CWBitGravity;
    }
    // X refuses a zero width or height, so the window is at least 1 by 1 while rect keeps the
    // requested size.
    window =
        XCreateWindow(gDisplay, parent, r.x, r.y, r.width ? r.width : 1, r.height ? r.height : 1, 0,
                      CopyFromParent, InputOutput, CopyFromParent, mask, &a);
    if (window && gButtonContext)
        XSaveContext(gDisplay, window, gButtonContext, reinterpret_cast<XPointer>(this));
}

Button::~Button() {
    if (window && gDisplay) {
        // Unregistered before the window goes, so ButtonOf cannot return a deleted object.
        if (gButtonContext) XDeleteContext(gDisplay, window, gButtonContext);
        ForgetTextDrawable(window);
        // Catches the error if the window was already destroyed, for example along with its
        // parent.
        XErrorTrap trap;
        XDestroyWindow(gDisplay, window);
    }
    window = 0;
    ReleaseImage(&image);
    ReleaseImage(&pressedImage);
    delete tooltip;
    tooltip = nullptr;
}

void Button::Map() {
    if (window && gDisplay) XMapRaised(gDisplay, window);
    mapped = true;
}

// Relies on the mapped flag, so a second call sends nothing to the server.
void Button::Unmap() {
    if (!mapped) return;
    if (window && gDisplay) XUnmapWindow(gDisplay, window);
    mapped = false;
}

// Draws the raised or sunken edge, each call tracing an L through three points. For a 75 by 23
// button the outer light edge runs (73,0), (0,0), (0,21) and the dark one (74,0), (74,22), (0,22).
// Pressing swaps the colours.
void Button::Draw() {
    if (!window || !gDisplay) return;
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
    const bool down = pressed == 1;
    const XColor& gray = gPresetColors[kColorGray];
    const XColor& dark = gPresetColors[kColorDarkGray];
    auto lines = [&](const XColor& c, int x1, int y1, int x2, int y2, int x3, int y3) {
        XPoint p[3] = {{static_cast<short>(x1), static_cast<short>(y1)},
                       {static_cast<short>(x2), static_cast<short>(y2)},
                       {static_cast<short>(x3), static_cast<short>(y3)}};
        XSetForeground(gDisplay, gGC, c.pixel);
        XDrawLines(gDisplay, window, gGC, p, 3, CoordModeOrigin);
    };
    lines(down ? dark : gWhiteColor, w - 2, 0, 0, 0, 0, h - 2);
    lines(down ? gWhiteColor : dark, w - 1, 0, w - 1, h - 1, 0, h - 1);
    // With a theme only the outer edge is drawn; the inner one is left out.
    if (gDecorTheme) return;
    lines(down ? dark : gray, w - 3, 1, 1, 1, 1, h - 3);
    lines(down ? gray : dark, w - 2, 1, w - 2, h - 2, 1, h - 2);
}

void Button::DrawExposed() {
    exposing = true;
    Draw();
    exposing = false;
}

// Returns true only when the window's background was changed. X does not repaint for that, so the
// window must be cleared before the new picture shows.
bool Button::ShowBackground(const MzImage* picture) {
    if (!picture || !window || !gDisplay) return false;
    if (!backgroundIsPixel_ && background_ == picture->pixmap) return false;
    XSetWindowBackgroundPixmap(gDisplay, window, picture->pixmap);
    background_ = picture->pixmap;
    backgroundIsPixel_ = false;
    return true;
}

// The same pixel value counts as unchanged only if the background is now a pixel, not a pixmap.
bool Button::ShowBackgroundPixel(unsigned long pixel) {
    if (!window || !gDisplay) return false;
    if (backgroundIsPixel_ && background_ == pixel) return false;
    XSetWindowBackground(gDisplay, window, pixel);
    background_ = pixel;
    backgroundIsPixel_ = true;
    return true;
}

void Button::MoveResize(const Rect& r) {
    rect = r;
    if (window && gDisplay)
        XMoveResizeWindow(gDisplay, window, r.x, r.y, r.width ? r.width : 1,
                          r.height ? r.height : 1);
}

void Button::SetImage(MzImage* newImage, int ox, int oy) {
    // The button keeps its own shifted copy and the caller keeps newImage. Copying before the
    // release lets newImage be the image already in use; null just clears it.
    MzImage* copy = newImage ? newImage->GetOffsetImage(ImagePoint{ox, oy}) : nullptr;
    ReleaseImage(&image);
    image = copy;
}

void Button::SetPressedImage(MzImage* newImage, int ox, int oy) {
    MzImage* copy = newImage ? newImage->GetOffsetImage(ImagePoint{ox, oy}) : nullptr;
    ReleaseImage(&pressedImage);
    pressedImage = copy;
}

void Button::OnPress(XButtonEvent* ev) {
    if (tooltip) tooltip->Cancel();
    pressed = 1;
    SetHighlight(1);
    Draw();
    // Kept for OnRelease, which measures the click from it.
    pressTime = ev ? ev->time : CurrentTime;
}

// Events on another window are translated through root coordinates. The far edges are outside: a
// width of 75 accepts x from 0 to 74.
bool Button::IsInside(const XButtonEvent* ev) const {
    if (!ev || !window || !gDisplay) return false;
    if (ev->window == window)
        return ev->x >= 0 && ev->y >= 0 && ev->x < static_cast<int>(rect.width) &&
               ev->y < static_cast<int>(rect.height);
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(gDisplay, ev->root, window, ev->x_root, ev->y_root, &x, &y, &child))
        return false;
    return x >= 0 && y >= 0 && x < static_cast<int>(rect.width) &&
           y < static_cast<int>(rect.height);
}

void Button::OnRelease(XButtonEvent* ev) {
    // Saved because pressed is cleared before the click test. It is false if OnButton3Press
    // cancelled the press.
    const bool wasPressed = pressed == 1;
    pressed = 0;
    // The same point is passed twice to IsDoubleClick, so the distance between the points is zero.
    const Point at{ev ? ev->x_root : 0, ev ? ev->y_root : 0};
    // The implicit grab hands us any release: one outside is no click.
    if (ev && wasPressed && IsInside(ev) && IsDoubleClick(pressTime, ev->time, at, at, false)) {
        OnClick(1);
        // The click may have deleted the window's owner and with it us:
        // callers of OnClick that can do so return through OnClick.
    }
    // The face shows where the pointer is: a press dragged off and let go
    // outside leaves no hover face behind.
    SetHighlight(!ev || IsInside(ev) ? 1 : 0);
    Draw();
}

// Cancels a press in progress: the later release finds pressed at 0 and makes no click.
void Button::OnButton3Press(XButtonEvent*) {
    if (pressed != 1) return;
    pressed = 0;
    SetHighlight(1);
    Draw();
}

void Button::OnEnter() {
    if (tooltip) tooltip->Schedule(Tooltip::kDefaultDelay);
    SetHighlight(1);
    // The unthemed edge does not depend on the highlight, so it needs no redraw here.
    if (gDecorTheme) Draw();
}

void Button::OnLeave() {
    if (tooltip) tooltip->Cancel();
    SetHighlight(0);
    if (gDecorTheme) Draw();
}

void Button::OnMotion(XMotionEvent*, int, int) {}

void Button::RestartTooltip() {
    // A tooltip already on screen is left as it is.
    if (tooltip && !tooltip->shown) tooltip->Restart();
}

// Only the low byte is kept, so 256 would be stored as 0.
void Button::SetHighlight(int value) { highlight = static_cast<uint8_t>(value & 0xFF); }

// Cuts the window to the theme image's mask. Without such a mask the plain rectangle is restored,
// but only if a shape was set before.
void Button::ApplyShape() {
    if (!gHasShape || !window || !gDisplay) return;
    // A negative themePart means no theme lookup.
    MzImage* themed = gDecorTheme && themePart >= 0 ? gDecorTheme->GetImage(themePart, 1) : nullptr;
    if (themed && themed->mask) {
        XShapeCombineMask(gDisplay, window, ShapeBounding, 0, 0, themed->mask, ShapeSet);
        shaped = true;
    } else if (shaped) {
        XShapeCombineMask(gDisplay, window, ShapeBounding, 0, 0, None, ShapeSet);
    }
}

StringButton::StringButton(Window parentWindow, const Rect& r, const char* text, int slot, int res,
                           bool f)
    : Button(parentWindow, r), label(text), fontSlot(slot), result(res), focused(f) {}

void StringButton::SetFocus(bool f, bool redraw) {
    focused = f;
    if (redraw) Draw();
}

// Only the value 1 counts, so a release handled while pressed is 0 leaves clicked false.
void StringButton::OnClick(int value) { clicked = value == 1; }

void StringButton::Draw() {
    if (!window || !gDisplay) return;
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
    const char* text = label ? label : "";
    XRectangle ext{};
    GetTextExtents(fontSlot, text, static_cast<int>(std::strlen(text)), &ext);
    const int tw = GetTextWidth(fontSlot, text);
    // Centred by text width and ink height, then corrected by the ink offset. With h 24,
    // ext.height 10 and ext.y -8, y is 7 + 8 = 15, or 16 while pressed.
    const int x = (w - tw) / 2 - ext.x;
    int y = (h - ext.height) / 2 - ext.y;
    if (pressed == 1) ++y;
    MzImage* bg = (pressed & 1) ? pressedImage : image;
    if (bg)
        bg->SetBackground(window);
    else
        XSetWindowBackground(gDisplay, window, ButtonColor.pixel);
    // A new background shows only after a clear, and the clear must come before the text or it
    // would erase it.
    XClearWindow(gDisplay, window);
    DrawTextWithMnemonic(window, fontSlot, &ButtonStringColor, gGC, x, y, text);
    // The focus frame sits 3 pixels in from the edge; the size test keeps w - 6 and h - 6 above
    // zero before the unsigned casts.
    if (focused && gDashGC && w > 6 && h > 6) {
        XSetForeground(gDisplay, gDashGC, ButtonStringColor.pixel);
        XDrawRectangle(gDisplay, window, gDashGC, 3, 3, static_cast<unsigned>(w - 6),
                       static_cast<unsigned>(h - 6));
    }
    // The edge is drawn last, on top of the cleared background.
    Button::Draw();
}

// Returns true when the press is over: on leaving the window or on a release with button 1.
// Entering only redraws, and the loop goes on.
bool StringButton::HandlePressEvent(const XEvent& e) {
    if (e.xany.window != window) return false;
    switch (e.type) {
        case EnterNotify:
            pressed = 1;
            SetHighlight(1);
            Draw();
            return false;
        case LeaveNotify:
            pressed = 0;
            SetHighlight(0);
            Draw();
            return true;
        case ButtonRelease:
            // X reports the buttons as they were just before the event, so releasing button 1
            // still has its mask set.
            if (!(e.xbutton.state & Button1Mask)) return false;
            // Runs before pressed is cleared, since its value decides whether this counts as a
            // click.
            OnClick(pressed);
            pressed = 0;
            SetHighlight(1);
            Draw();
            return true;
        default:
            return false;
    }
}

// Returns only once the press has ended, so any click has been recorded in clicked by then. Events
// for other windows are taken by the loop and ignored.
void StringButton::OnPress(XButtonEvent* ev) {
    Button::OnPress(ev);
    if (!gDisplay) return;
    XEvent e;
    for (;;) {
        // A termination request lets go of the button without a click.
        if (!NextModalEvent(ButtonReleaseMask | EnterWindowMask | LeaveWindowMask, &e)) {
            pressed = 0;
            SetHighlight(0);
            Draw();
            return;
        }
        if (HandlePressEvent(e)) return;
    }
}
