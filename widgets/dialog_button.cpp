/*
 * A push button in an X window of its own, drawn with a label, optional pictures and a two-line
 * bevel. An X context ties the window to its object from constructor to destructor, which is how
 * FindDialogButton gets from an event's window to the button. OnPress follows the mouse in a loop
 * of its own, redraws through Draw as the pressed state changes, and tells the caller whether it
 * was a click.
 */
#include "widgets/dialog_button.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

#include "config/variables.h"
#include "core/globals.h"
#include "core/root_objects.h"
#include "core/x_error_trap.h"
#include "widgets/mz_image.h"
#include "widgets/text_draw.h"

static XContext gDialogButtonContext = 0;

DialogButton* FindDialogButton(Window w) {
    if (!gDialogButtonContext || !w) return nullptr;
    XPointer found = nullptr;
    if (XFindContext(gDisplay, w, gDialogButtonContext, &found) != 0) return nullptr;
    return reinterpret_cast<DialogButton*>(found);
}

// The label pointer is kept, not copied, so the text must outlive the button.
DialogButton::DialogButton(Window p, const Rect& r, const char* text, int slot, int res,
                           bool focus)
    : parent(p), rect(r), label(text), fontSlot(slot), result(res), focused(focus) {
    if (!gDialogButtonContext) gDialogButtonContext = XUniqueContext();
    XSetWindowAttributes attrs{};
    attrs.background_pixel = ButtonColor.pixel;
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       EnterWindowMask | LeaveWindowMask | PointerMotionMask | ExposureMask;
    // X refuses a window with a zero side, hence the minimum of 1; rect keeps the size as given.
    window = XCreateWindow(gDisplay, parent, r.x, r.y, std::max(1u, r.width),
                           std::max(1u, r.height), 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWEventMask, &attrs);
    XSaveContext(gDisplay, window, gDialogButtonContext, reinterpret_cast<XPointer>(this));
}

DialogButton::~DialogButton() {
    ReleaseImage(&image);
    ReleaseImage(&pressedImage);
    // The context entry goes before the window does, so a lookup cannot return a deleted button.
    XDeleteContext(gDisplay, window, gDialogButtonContext);
    ForgetTextDrawable(window);
    XErrorTrap trap;
    XDestroyWindow(gDisplay, window);
}

void DialogButton::Map() { XMapRaised(gDisplay, window); }

void DialogButton::MoveResize(const Rect& r) {
    rect = r;
    XMoveResizeWindow(gDisplay, window, r.x, r.y, std::max(1u, r.width), std::max(1u, r.height));
}

// Takes over both pictures: they are released by the next call or by the destructor.
void DialogButton::SetImages(MzImage* normal, MzImage* down) {
    ReleaseImage(&image);
    ReleaseImage(&pressedImage);
    image = normal;
    pressedImage = down;
}

static void Line3(Window w, const XColor& c, int x1, int y1, int x2, int y2, int x3, int y3) {
    XPoint p[3] = {{static_cast<short>(x1), static_cast<short>(y1)},
                   {static_cast<short>(x2), static_cast<short>(y2)},
                   {static_cast<short>(x3), static_cast<short>(y3)}};
    XSetForeground(gDisplay, gGC, c.pixel);
    XDrawLines(gDisplay, w, gGC, p, 3, CoordModeOrigin);
}

void DialogButton::Draw() {
    const int w = static_cast<int>(rect.width);
    const int h = static_cast<int>(rect.height);
    XRectangle ext{};
    GetTextExtents(fontSlot, label ? label : "", label ? static_cast<int>(std::strlen(label)) : 0,
                   &ext);
    const int textWidth = GetTextWidth(fontSlot, label ? label : "");
    // Extents are relative to the text origin, so their offset is subtracted. With height 32,
    // ext.height 12 and ext.y -10 the baseline is 10 + 10 = 20, or 21 while pressed.
    const int x = (w - textWidth) / 2 - ext.x;
    const int y = (h - ext.height) / 2 - ext.y + (pressed ? 1 : 0);
    XErrorTrap trap;
    // While pressed, a missing pressedImage gives the plain colour, even if there is a normal
    // picture.
    MzImage* back = (pressed & 1) ? pressedImage : image;
    if (back)
        back->SetBackground(window);
    else
        XSetWindowBackground(gDisplay, window, ButtonColor.pixel);
    // A new background shows only once the window is cleared, and clearing wipes the text and
    // lines, so they are drawn afterwards.
    XClearWindow(gDisplay, window);
    DrawTextWithMnemonic(window, fontSlot, &ButtonStringColor, gGC, x, y, label ? label : "");
    // Smaller buttons would give the frame a zero or negative side, which turns huge as an
    // unsigned value.
    if (focused && w > 6 && h > 6) {
        XSetForeground(gDisplay, gDashGC, ButtonStringColor.pixel);
        XDrawRectangle(gDisplay, window, gDashGC, 3, 3, w - 6, h - 6);
    }
    const XColor& dark = gPresetColors[kColorDarkGray];
    const XColor& gray = gPresetColors[kColorGray];
    // Two nested bevels, each an upper left and a lower right corner; pressing swaps light and
    // dark so the button looks sunken.
    Line3(window, pressed ? dark : gWhiteColor, w - 2, 0, 0, 0, 0, h - 2);
    Line3(window, pressed ? gWhiteColor : dark, w - 1, 0, w - 1, h - 1, 0, h - 1);
    Line3(window, pressed ? dark : gray, w - 3, 1, 1, 1, 1, h - 3);
    Line3(window, pressed ? gray : dark, w - 2, 1, w - 2, h - 2, 1, h - 2);
}

bool DialogButton::OnPress(XButtonEvent*) {
    pressed = 1;
    Draw();
    for (;;) {
        XEvent ev;
        // Blocks until one of these events reaches this window; others stay queued. Leaving the
        // button ends the press at once as no click.
        XWindowEvent(gDisplay, window, ButtonReleaseMask | EnterWindowMask | LeaveWindowMask, &ev);
        if (ev.type == EnterNotify) {
            pressed = 1;
            Draw();
        } else if (ev.type == LeaveNotify) {
            pressed = 0;
            Draw();
            // The state in a release is the one just before it, so button 1 still counts as down
            // in its own release.
            return false;
        } else if (ev.type == ButtonRelease && (ev.xbutton.state & Button1Mask)) {
            const bool click = pressed == 1;
            pressed = 0;
            Draw();
            return click;
        }
    }
}
