// The tooltip: a word-wrapped text shown near the pointer in an
// override-redirect window after a delay, opened with a short slide and
// hidden again after a display time. Timing and the slide's steps run on
// gTimer.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <limits>

#include "core/geometry.h"

class Tooltip {
public:
    static constexpr int64_t kDefaultDelay = std::numeric_limits<int64_t>::max();

    explicit Tooltip(const char* text);
    ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    // Creates gTooltipContext (start-up).
    static void Initialize();

    void SetText(const char* newText);
    // Arms the show after delay ms (kDefaultDelay: TooltipDelayTime).
    void Schedule(int64_t delay);
    // Postpones an armed show; never arms one.
    void Restart();
    void Cancel();
    void Show();
    void ShowAt(const Point& p, int32_t time);
    void Hide();
    void Draw();
    void CreateWindow();
    // The place of a tooltip of size w x h for the anchor point p.
    static Point CalcPosition(int w, int h, const Point& p);

    Window window = 0;
    char* text = nullptr;
    char* wrapped = nullptr;
    char* fontName = nullptr;
    uint32_t lineCount = 0;
    XRectangle extents{};
    bool shown = false;
    int32_t x = -1;
    int32_t y = -1;
    int32_t displayTime = -1;

private:
    void Wrap();
    // One step of the opening slide, from gTimer; the display time starts
    // after the last.
    void SlideStep();
    void ShowSlideStep();
    int slideStep = 0;
    int slideSteps = 0;
    Point slideAt{};
    bool slideDown = false;
    int64_t slideDisplayTime = 0;
    int Width() const { return extents.width; }
    int Height() const { return extents.height; }
};

extern XContext gTooltipContext;

// The tooltip of a tooltip window, or null.
Tooltip* TooltipOf(Window w);
