// Shared steps of maximising, minimising, restoring and expanding: the
// screen area of a window, its maximised frame and the frame animation.
#pragma once
#include "core/geometry.h"
#include "core/page_grid.h"
#include "core/rect.h"

class Lumo;

// The area a window is maximised in: 0 the primary screen, 1 the screen
// right of it, 2 the screen below it.
int MaximizeAreaOf(const Lumo* lumo);
// The rectangle of that area: the work area (the whole screen with
// wholeScreen) or the Xinerama screen area.
Rect MaximizeAreaRect(int which, bool wholeScreen);

// The window's maximised frame in the area, from its own size hints.
Rect MaximizedFrameIn(const Lumo* lumo, const Rect& area, const Rect* limit);

// The window's task button on the screen; false without taskbar or button.
bool TaskButtonScreenRect(const Lumo* lumo, Rect* out);

// Animates the frame from one screen rectangle to another with the window's
// own map effect switched off meanwhile.
void AnimateWindowFrame(Lumo* lumo, const Rect& from, const Rect& to);

// Shows or hides the client's own icon window (WM_HINTS), when it has one.
void ShowClientIconWindow(Lumo* lumo, bool show);

// The rectangle moved by (-origin.x, -origin.y).
Rect LessOrigin(const Rect& r, const Point& origin);

// Holds the server grab for one window operation (nothing without a
// display, as for records in unit tests).
class WindowOpGrab {
public:
    WindowOpGrab();
    ~WindowOpGrab();
    WindowOpGrab(const WindowOpGrab&) = delete;
    WindowOpGrab& operator=(const WindowOpGrab&) = delete;

private:
    bool held_ = false;
};
