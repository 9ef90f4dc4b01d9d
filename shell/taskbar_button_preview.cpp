// A task button's preview: the window's composited thumbnail shown 15
// pixels beside the bar, lined up with the button, for the tooltip's
// display time.
#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/callback.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "wm/lumo.h"

// Does nothing until the owner has a preview window. The size starts at 1 by 1 and ResizeThumbnail
// is handed the array, so the placement below works from whatever it leaves there.
void TaskbarButton::ShowPreview() {
    if (!owner || !owner->previewWindow || !gDisplay || !window) return;
    int32_t size[2] = {1, 1};
    owner->ResizeThumbnail(size, ThumbSize);
    const int tw = size[0], th = size[1];
    int bx = 0, by = 0;
    Window child = 0;
    {
        XErrorTrap trap;
        // Turns the button's origin into root coordinates. The call fails when the two windows are
        // on different screens, and then no preview is shown.
        if (!XTranslateCoordinates(gDisplay, window, gRoot, 0, 0, &bx, &by, &child)) return;
    }
    Rect edge{0, 0, 0, 0};
    int position = 0;
    if (gTaskbar) {
        edge = gTaskbar->CurrentRect();
        position = gTaskbar->position;
    }
    const int x = edge.x, y = edge.y;
    const int w = static_cast<int>(edge.width), h = static_cast<int>(edge.height);
    // The preview's own height is taken off as well as the gap: with the bar at y 1000 and a
    // thumbnail 150 high, py is 835 and the preview ends at 985.
    int px = bx, py = y - 15 - th;  // bottom
    if (position == 1) {
        py = y + h + 15;
    } else if (position == 2) {
        px = x + w + 15;
        py = by;
    } else if (position == 3) {
        px = x - 15 - tw;
        py = by;
    }
    owner->ShowPreviewAt(px, py);
    // A negative display time counts as 0, since the cast to unsigned would turn it into a huge
    // delay.
    if (gTimer)
        gTimer->SetTimeout(static_cast<uint64_t>(TooltipDisplayTime > 0 ? TooltipDisplayTime : 0),
                           new Callback<TaskbarButton>(this, &TaskbarButton::HidePreview));
}

void TaskbarButton::HidePreview() {
    if (!owner || !owner->previewWindow) return;
    if (gDisplay) {
        XErrorTrap trap;
        XUnmapWindow(gDisplay, owner->previewWindow);
    }
    if (gTimer) {
        gTimer->ResetTimeout(new Callback<TaskbarButton>(this, &TaskbarButton::ShowPreview));
        gTimer->ResetTimeout(new Callback<TaskbarButton>(this, &TaskbarButton::HidePreview));
    }
    // Cleared even without a display or a timer, but not when the preview window is already gone.
    owner->previewShown = false;
}
