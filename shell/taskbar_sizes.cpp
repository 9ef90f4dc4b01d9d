/*
 * Turns the button and bar settings into the pixel sizes the taskbar uses, and does the arithmetic
 * of the bar's geometry. The two setup functions read the settings again on each call and
 * overwrite the shared sizes, and neither needs the other to have run. The other functions work
 * from their arguments alone and replace zero or negative counts by 1 before dividing by them.
 */
#include "shell/taskbar_sizes.h"

#include "config/variables.h"
#include "widgets/icon_size.h"

int gTaskButtonHeight = 45;
int gTaskButtonIconSize = 32;
int gTaskButtonFontSlot = 2;
Rect gTaskButtonRect{0, 0, 160, 45};
int gTaskbarFirstRowHeight = 51;
int gTaskbarRowHeight = 48;

namespace {
// The button height in force; a height not resolved yet counts as 45.
int ButtonHeightSetting() { return TaskbarButtonHeight > 0 ? TaskbarButtonHeight : 45; }
}  // namespace

void InitTaskbarButtonSizes() {
    gTaskButtonHeight = ButtonHeightSetting();
    const int h = gTaskButtonHeight;
    // The limits are exclusive: a height of 45 or 50 gives 32 pixel icons, 51 gives 48.
    gTaskButtonIconSize = h > 65 ? 64 : h > 50 ? 48 : h > 35 ? 32 : h > 25 ? 22 : 16;
    gTaskButtonFontSlot = UseBoldFont ? 10 : 2;
    gTaskButtonRect =
        Rect{0, 0, static_cast<uint32_t>(TaskbarButtonWidth > 0 ? TaskbarButtonWidth : 1),
             static_cast<uint32_t>(h)};
}

void CalcTaskbarSizes() {
    const int h = ButtonHeightSetting();
    // With neither height set, the button height of 45 gives a first row of 51 and 48 for each
    // further one.
    gTaskbarFirstRowHeight = TaskbarHeight >= 1 ? TaskbarHeight : h + 6;
    gTaskbarRowHeight = (TaskbarButtonHeight >= 1 ? TaskbarButtonHeight : h) + 3;
}

int TaskbarThickness(int firstRow, int rowHeight, int rows, int screenHeight) {
    if (rows < 1) rows = 1;
    if (rowHeight < 1) rowHeight = 1;
    long t = firstRow + static_cast<long>(rows - 1) * rowHeight;
    const int half = screenHeight / 2;
    // Past half the screen only whole further rows are kept. Ten rows of 51 + 9 x 48 = 483 on a
    // screen of 600 exceed 300, so (300 - 51) / 48 = 5 further rows remain and the bar is 291
    // thick.
    if (t > half) t = firstRow + static_cast<long>((half - firstRow) / rowHeight) * rowHeight;
    // Never below one pixel nor beyond the screen: the value reaches the
    // server and the work area.
    if (t < 1) t = 1;
    if (screenHeight > 0 && t > screenHeight) t = screenHeight;
    return static_cast<int>(t);
}

void TaskbarEdgeRects(int width, int height, int thickness, int verticalWidth, Rect out[4]) {
    // At least 1, since X refuses a window of zero width or height; the work area below may shrink
    // to 0 instead.
    const auto u = [](int v) { return static_cast<uint32_t>(v > 0 ? v : 1); };
    out[0] = Rect{0, height - thickness, u(width), u(thickness)};
    out[1] = Rect{0, 0, u(width), u(thickness)};
    out[2] = Rect{0, 0, u(verticalWidth), u(height)};
    out[3] = Rect{width - verticalWidth, 0, u(verticalWidth), u(height)};
}

Rect TaskbarWorkArea(int position, int w, int h, int t) {
    const auto u = [](int v) { return static_cast<uint32_t>(v > 0 ? v : 0); };
    switch (position) {
        case 0:
            return Rect{0, 0, u(w), u(h - t)};
        case 1:
            return Rect{0, t, u(w), u(h - t)};
        case 2:
            return Rect{t, 0, u(w - t), u(h)};
        case 3:
            return Rect{0, 0, u(w - t), u(h)};
        default:
            return Rect{};
    }
}

TaskGrid ComputeTaskGrid(bool horizontal, int thickness, int length, int maxWidth, int h, int n) {
    TaskGrid g;
    if (n < 1) n = 1;
    if (h < 1) h = 1;
    if (horizontal) {
        g.rows = thickness / (h + 3);
        if (g.rows < 1) g.rows = 1;
        // Rounded up: 7 windows in 2 rows need 4 places a row, so a length of 800 gives 800 / 4 -
        // 3 = 197 before the maxWidth limit.
        const int p = (n + g.rows - 1) / g.rows;
        int width = length / p - 3;
        if (maxWidth < width) width = maxWidth;
        g.width = width < 1 ? 1 : width;
        // Counted from the final width, as the limit can make room for more buttons: at 160 wide,
        // 800 / 163 = 4.
        g.perLine = length / (g.width + 3);
        if (g.perLine < 1) g.perLine = 1;
        g.columns = 0;
    } else {
        g.rows = length / (h + 3);
        if (g.rows < 1) g.rows = 1;
        g.columns = (n + g.rows - 1) / g.rows;
        if (g.columns < 1) g.columns = 1;
        const int width = (thickness - 5) / g.columns - 3;
        g.width = width < 1 ? 1 : width;
    }
    return g;
}

int ScreenTriangle(int x, int y, int width, int height) {
    // a is where the diagonal from the top left corner crosses row y, and W - a where the other
    // one does; c and H - c are the same for column x. On 1001 x 501 the point (500, 400) gives a
    // = 800, and 200 < 500 < 800 means bottom.
    const long W = width - 1, H = height - 1;
    if (W < 1 || H < 1) return 0;
    // Multiplied first: the slope of a wide screen is no whole number.
    const long a = W * y / H, c = H * x / W;
    if (W - a < x && x < a) return 0;
    if (a < x && x < W - a) return 1;
    if (c < y && y < H - c) return 2;
    if (H - c < y && y < c) return 3;
    return 0;
}
