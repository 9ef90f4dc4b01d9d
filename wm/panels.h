// The shell's panels as the window code sees them: the taskbar's reserved
// edge (its frame, its rectangle per edge and the edge it stands on) and the
// pager's windows and rectangle. The taskbar and the pager own and update
// these records; the window code reads them for the work area, placement,
// snapping and stacking, as it reads a client's strut.
#pragma once
#include <X11/Xlib.h>

#include "core/rect.h"

class TaskbarPanel {
public:
    virtual ~TaskbarPanel() = default;

    Window frame = 0;
    Window pagerWindow = 0;  // the embedded pager's parent
    Rect rects[4];           // frame geometry per position, screen coordinates
    int position = 0;        // 0 bottom, 1 top, 2 left, 3 right
    bool hidden = false;

    bool IsHorizontal() const { return position == 0 || position == 1; }
    const Rect& CurrentRect() const { return rects[position >= 0 && position < 4 ? position : 0]; }

    // Publishes the bar's strut on its frame and leaves in *area the work
    // area the bar leaves; false when the bar does not reserve its edge.
    virtual bool ReservedArea(Rect* area) = 0;
    // Auto-hide: slides the bar to its 2-pixel strip.
    virtual void Hide() = 0;

protected:
    TaskbarPanel() = default;
    TaskbarPanel(const TaskbarPanel&) = delete;
    TaskbarPanel& operator=(const TaskbarPanel&) = delete;
};

class PagerPanel {
public:
    virtual ~PagerPanel() = default;

    Window frameWindow = 0;
    Window pageAreaWindow = 0;
    Window visibleAreaWindow = 0;
    Rect frameRect;  // screen coordinates (the taskbar's for the embedded one)
    bool maximized = false;
    // Built inside the taskbar's pager window.
    bool embedded = false;

    bool IsMaximized() const { return maximized; }

protected:
    PagerPanel() = default;
    PagerPanel(const PagerPanel&) = delete;
    PagerPanel& operator=(const PagerPanel&) = delete;
};

// The taskbar and the pager the shell keeps (null while there is none);
// the shell installs the sources.
extern TaskbarPanel* (*gTaskbarPanelSource)();
extern PagerPanel* (*gPagerPanelSource)();
inline TaskbarPanel* CurrentTaskbar() {
    return gTaskbarPanelSource ? gTaskbarPanelSource() : nullptr;
}
inline PagerPanel* CurrentPager() { return gPagerPanelSource ? gPagerPanelSource() : nullptr; }

// While the taskbar lays itself out the work area waits for the result.
extern bool gTaskbarLayoutInProgress;
