// The taskbar: the dock window on one screen edge that holds the start
// button, the quick-launch area, the task buttons and the tray, and
// reserves its edge through its strut.
#pragma once
#include <X11/Xlib.h>

#include "core/geometry.h"
#include "core/rect.h"
#include "wm/panels.h"

class Menu;
class MzImage;
class Button;
class Tooltip;
class TaskbarButton;

class Taskbar : public TaskbarPanel {
public:
    explicit Taskbar(int rows = 1);
    ~Taskbar() override;
    Taskbar(const Taskbar&) = delete;
    Taskbar& operator=(const Taskbar&) = delete;

    Menu* menu = nullptr;
    Menu* clockMenu = nullptr;
    Menu* kbMenu = nullptr;
    Menu* securityMenu = nullptr;
    Window inner = 0;
    int taskAreaLength = 0;
    MzImage* frameBackground = nullptr;
    MzImage* innerBackground = nullptr;
    MzImage* trayBackground = nullptr;
    Window tray = 0;
    int trayWidth = 0, trayHeight = 0;
    int naturalTrayWidth = 0, naturalTrayHeight = 0;
    int quickWidth = 0, quickHeight = 0;
    int pagerWidth = 0, pagerHeight = 0;
    int pagerX = 0, pagerY = 0;
    int quickColumns = 1, quickRows = 1;
    int clockWidth = 0, clockHeight = 0;
    char* clockFormat = nullptr;  // set and owned by the clock (malloc'd)
    // The clock (shell/clock.cpp).
    char clockText[128] = {};
    Tooltip* clockTooltip = nullptr;
    char tooltipText[256] = {};
    bool clockTooltipShown = false;
    Time lastClockClick = 0;
    // The indicators beside the clock (the tray layout sets them).
    int indicatorsWidth = 0;
    bool trayInOneLine = true;
    MzImage* flagImages[4] = {};  // keyboard flag per group
    Button* dropTarget = nullptr;
    int dropSide = -1;
    bool mapped = false;
    Window dropMarker = 0;

    // Moves the bar to an edge and lays it out.
    void SetPosition(int newPosition, bool forceBackground = false, bool pagerRecreated = false);
    void Map();
    void Unmap();
    void Raise();
    void Lower();
    // Auto-hide: slides the bar to its 2-pixel strip, and back.
    void Hide() override;
    void Show();
    // The pointer crossings and presses on the bar's windows.
    void OnEnter(Window w, int mode);
    void OnLeave(Window w, int rootX, int rootY, int mode);
    void OnButtonPress(Window w);
    // Button 3: the clock menu on the tray, the quick-launch menu on the
    // quick-launch area, the taskbar menu anywhere else.
    void OnButton3Press(const XButtonEvent* ev);
    // Opens the taskbar menu at a root point.
    void OpenMenuAt(int rootX, int rootY);
    // Motion with button 1 held after a press at that root point: the
    // inner window drags the bar to another edge, the frame's border strip
    // changes its thickness.
    void OnButton1Motion(Window w, const Point& press);
    void DragResize(const Point& press);
    void DragToEdge(const Point& press);
    // Lays out the chosen kinds of buttons.
    void ArrangeButtons(bool tasks, bool start, bool quickLaunch);
    // Lays out the task buttons once the events queued now are handled: a
    // burst of new or vanishing windows costs one layout.
    void ArrangeButtonsSoon() { layoutPending = true; }
    bool layoutPending = false;
    void GetWorkArea(Rect* out) const;
    void GetAutoHideWorkArea(Rect* out) const;
    bool ReservedArea(Rect* area) override;
    bool IsTaskbarWindow(Window w) const;
    void LayoutTray(bool applyCollapsed);
    // The window the embedded pager is built in (taskbar_pager_window.cpp).
    void CreatePagerWindow();
    // Moves it beside the tray at (trayX, trayY), or after the start
    // button and quick-launch area (startLength) with EmbeddedPagerAtLeft.
    void PlacePagerWindow(int trayX, int trayY, int startLength);
    void DrawFrame(bool reset);
    void RedrawBackground(bool reset);
    void OnExpose(Window w);
    void UpdateFrameCursor(bool removeFirst);
    // Run-time thickness change of the current edge.
    void SetHeight(int h);
    // The clock (shell/clock.cpp).
    // Construction and destruction of the clock's part: format, tick,
    // menu and tooltip.
    void StartClock();
    void StopClock();
    void SetClockFormat(const char* format);
    void CalcClockSize();
    // After a change of the clock's text width (format, font): measures it
    // again, widens the vertical edges to hold it and lays the tray out.
    void FitClock();
    // The least width of a vertical bar: the widest clock text plus 10
    // (within the screen); widening the vertical edges to it answers
    // whether the current edge changed.
    int LeastVerticalWidth() const;
    bool KeepClockRoom();
    void GetClockRect(Rect* out) const;
    void DrawClock();
    void OnClockTimer();
    // A button-1 press on the tray window: the clock action.
    void OnClockPress(const XButtonEvent* ev);
    // A button-3 press on the tray window: the clock menu; false when the
    // press was not on the clock.
    bool OnClockButton3Press(const XButtonEvent* ev);
    // The date tooltip while the pointer rests on the clock.
    void OnClockEnter();
    void OnClockMotion();
    void CancelClockTooltip();
    // Paints the tray window, its indicators and the clock.
    void DrawTray(bool reset);
    void UpdateKbIndicator();
    void LoadFlagImages();
    // The drop marker beside a button (side 0/1 before/after on a
    // horizontal bar, 2/3 on a vertical one), or hidden.
    void ShowDropMarker(Button* button, int side, bool show);
    void DndMotionOverButtons(Window w, bool show, int rootX, int rootY);

private:
    // Where the frame stands while hidden.
    Point HiddenOrigin() const;
    void ArmHide();
    void ArmShow();
    // The slide of Hide and Show, one step per 10 ms from gTimer; what
    // follows it runs after the last step. A new slide ends the one still
    // running first.
    struct Slide {
        bool running = false;
        bool showing = false;
        Point from, to;
        int steps = 0;
        int left = 0;  // steps still to show
    };
    Slide slide;
    void StartSlide(bool showing, const Point& from, const Point& to);
    void SlideStep();
    void EndSlide();
    void AfterHide();
    void AfterShow();
};

extern Taskbar* gTaskbar;
extern bool gTaskbarHeightChanged;

void CreateTaskbar();
// The task-button layout asked for with ArrangeButtonsSoon (the main loop,
// before it waits).
void FlushTaskbarLayout();
// Rebuilds the bar after a setting that shapes it changed (the caller has
// deleted the old one); task buttons move into the new bar.
void RecreateTaskbar();
