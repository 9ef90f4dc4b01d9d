// The list of the shell's parts that show the managed windows (the taskbar
// with its task buttons, the pager with its miniatures). Each part
// subscribes once at start; the window code tells the list at the point
// where it acts and the list calls the parts in the order they subscribed,
// so what the user sees happens in the same order as before.
#pragma once
#include <X11/Xlib.h>

#include "core/geometry.h"
#include "core/rect.h"

class Lumo;
class Miniature;

// What changed about one window.
enum class WindowChange {
    Framed,          // the frame holds the client (managing)
    Releasing,       // the record is being released (before the task button goes)
    Listed,          // the desktop took the window into its list
    Dropped,         // the desktop dropped the window before it was shown
    Mapped,          // the frame was mapped
    Unmapped,        // the frame was unmapped
    Lowered,         // the frame went below the others
    Focused,         // the window took the focus
    FocusSettled,    // the focus change is complete (attention ends)
    Unfocused,       // the window lost the focus
    TaskbarSkipOn,   // the window left the taskbar
    TaskbarSkipOff,  // the window returned to the taskbar
    PagerSkipOn,     // the window left the pager
    PagerSkipOff,    // the window returned to the pager
    AttentionOn,     // the window asks for attention
    AttentionOff,    // it no longer does
    Title,           // the title changed
    IconName,        // the icon name changed
    Icon,            // the icon changed
    Page,            // the window stands on another page now
    Thumbnail,       // the window's picture changed
};

// What changed about the desktop as a whole.
enum class DesktopChange {
    Raised,          // windows were raised: the panels on top go above them
    WorkArea,        // the work area changed
    TaskList,        // the set of windows on the taskbar changed
    Looks,           // the frames' looks changed
    KeyboardLayout,  // the keyboard's layout names changed
    GroupRestored,   // a group of windows was restored
    SelectionEnds,   // a click or focus elsewhere ends the desktop icons' selection
    RootPixmap,      // another program set the root window's picture
};

class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    // A window is being managed (before its frame takes the client).
    virtual void WindowAdded(Lumo*) {}
    // A window record is going away.
    virtual void WindowRemoved(Lumo*) {}
    // The frame moved to rect (desktop coordinates); resized: also its size.
    virtual void WindowMoved(Lumo*, const Rect&, bool /*resized*/) {}
    virtual void WindowChanged(Lumo*, WindowChange) {}
    // Frames were restacked, topmost first: their miniatures in that order
    // (null for a window without one).
    virtual void WindowsRestacked(Miniature** /*order*/, int /*count*/) {}
    virtual void DesktopChanged(DesktopChange) {}
    // A single press of button 1 on the free desktop, at a root point.
    virtual void DesktopPressed(const Point&) {}
    // The window and screen rectangle of a window's task button.
    virtual bool FindTaskButton(const Lumo*, Window*, Rect*) { return false; }
};

// Subscribing twice keeps one entry; the list does not own the observers.
void SubscribeWindowObserver(WindowObserver* observer);
void UnsubscribeWindowObserver(WindowObserver* observer);

void NotifyWindowAdded(Lumo* l);
void NotifyWindowRemoved(Lumo* l);
void NotifyWindowMoved(Lumo* l, const Rect& rect, bool resized);
void NotifyWindowChanged(Lumo* l, WindowChange change);
void NotifyWindowsRestacked(Miniature** order, int count);
void NotifyDesktopChanged(DesktopChange change);
void NotifyDesktopPressed(const Point& p);
// The first answer of the observers.
bool FindTaskButton(const Lumo* l, Window* window, Rect* rect);
