// The small centred window that shows the position or the geometry of a
// window while it is moved or resized.
#pragma once
#include <X11/Xlib.h>

#include "core/geometry.h"
#include "core/rect.h"

class InfoDisplay {
public:
    InfoDisplay();
    ~InfoDisplay();
    InfoDisplay(const InfoDisplay&) = delete;
    InfoDisplay& operator=(const InfoDisplay&) = delete;

    Window window = 0;
    Rect rect;
    char text[64] = {};

    void ShowPosition(const Point& p);
    void ShowGeometry(const Rect& r);
    void Show();
    void Hide();
    // Places the window for the text, centred on the desktop, and paints it.
    void Draw();
};

// Made on first use; null until then.
extern InfoDisplay* gInfoDisplay;
InfoDisplay* GetInfoDisplay();
