/*
 * Turns the root window's size and the Xinerama screen list into rectangles. InitScreenRects fills
 * the shared globals, and the other queries read the server's list afresh through QueryScreens,
 * whose result each caller releases with XFree. That helper yields nothing while gUseXinerama is
 * false, so InitScreenRects has to run before the queries can see any Xinerama screen.
 */
#include "core/screens.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

#include <cstdio>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"

Rect gScreenRect;
Rect gWorkArea;
Rect gAreaRightOfPrimary;
Rect gAreaBelowPrimary;
bool gUseXinerama = false;

namespace {
// The Xinerama screens, or null with a count of 0 when there are none.
XineramaScreenInfo* QueryScreens(int* count) {
    *count = 0;
    if (!gDisplay || !gUseXinerama || !XineramaIsActive(gDisplay)) return nullptr;
    XineramaScreenInfo* s = XineramaQueryScreens(gDisplay, count);
    // An empty list is freed here and reported as null, so callers have a single case to test and
    // may rely on at least one screen otherwise.
    if (!s || *count < 1) {
        if (s) XFree(s);
        *count = 0;
        return nullptr;
    }
    return s;
}

Rect ScreenRect(const XineramaScreenInfo& s) {
    return Rect{s.x_org, s.y_org, static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height)};
}
}  // namespace

// Without a display the globals keep their values.
void InitScreenRects() {
    if (!gDisplay) return;
    int ev = 0, err = 0;
    // Must be set before GetFirstXineramaRect below, which finds no screens while the flag is
    // false.
    gUseXinerama = XineramaQueryExtension(gDisplay, &ev, &err) && XineramaIsActive(gDisplay);
    gScreenRect = Rect{0, 0, static_cast<uint32_t>(DisplayWidth(gDisplay, gScreen)),
                       static_cast<uint32_t>(DisplayHeight(gDisplay, gScreen))};
    // Cleared first, so that a neighbour unplugged since the last call leaves no old area behind.
    gAreaRightOfPrimary = Rect{};
    gAreaBelowPrimary = Rect{};
    Rect second{};
    Rect first = GetFirstXineramaRect(&second);
    if (first.width && first.height && second.width && second.height) {
        // The neighbour is either right of or below the first screen, so one test decides: beside
        // a 1920-wide screen, x 1920 means right and x 0 means below.
        if (second.x == static_cast<int32_t>(first.width))
            gAreaRightOfPrimary = second;
        else
            gAreaBelowPrimary = second;
    }
    gWorkArea = gScreenRect;
}

// The smallest rectangle around all Xinerama screens, empty when there are none. 1920 x 1080 at
// (0, 0) and 1280 x 1024 at (1920, 200) give 3200 x 1224.
Rect GetXineramaBoundingRect() {
    int n = 0;
    XineramaScreenInfo* s = QueryScreens(&n);
    if (!s) return Rect{};
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < n; ++i) {
        std::fprintf(stderr,
                     "dar-od: clip rest: xinerama screen[%d] = number=%d, geom = %d %d %d %d\n", i,
                     s[i].screen_number, s[i].x_org, s[i].y_org, s[i].width, s[i].height);
        int r = s[i].x_org + s[i].width, b = s[i].y_org + s[i].height;
        // Screen 0 seeds all four edges; starting from 0 instead would stretch the box to the
        // origin when every screen lies away from it.
        if (i == 0 || s[i].x_org < x0) x0 = s[i].x_org;
        if (i == 0 || s[i].y_org < y0) y0 = s[i].y_org;
        if (i == 0 || r > x1) x1 = r;
        if (i == 0 || b > y1) y1 = b;
    }
    XFree(s);
    return Rect{x0, y0, static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};
}

// Returns the first listed screen at (0, 0), or an empty rectangle. The neighbour is written to
// second only when one is found, so the caller must clear it beforehand.
Rect GetFirstXineramaRect(Rect* second) {
    int n = 0;
    XineramaScreenInfo* s = QueryScreens(&n);
    if (!s) return Rect{};
    Rect first{};
    int firstIndex = -1;
    for (int i = 0; i < n; ++i) {
        std::fprintf(stderr,
                     "dar-od: find 1st rect: xinerama screen[%d] = number=%d, geom = %d %d %d %d\n",
                     i, s[i].screen_number, s[i].x_org, s[i].y_org, s[i].width, s[i].height);
        if (firstIndex < 0 && s[i].x_org == 0 && s[i].y_org == 0) {
            firstIndex = i;
            first =
                Rect{0, 0, static_cast<uint32_t>(s[i].width), static_cast<uint32_t>(s[i].height)};
        }
    }
    if (second && firstIndex >= 0) {
        for (int i = 0; i < n; ++i) {
            if (i == firstIndex) continue;
            // The neighbour must touch exactly and be aligned: beside a 1920-wide screen, one at
            // (1920, 0) counts and one at (1920, 56) does not.
            bool right = s[i].x_org == static_cast<int>(first.width) && s[i].y_org == 0;
            bool below = s[i].x_org == 0 && s[i].y_org == static_cast<int>(first.height);
            if (right || below) {
                *second = ScreenRect(s[i]);
                break;
            }
        }
    }
    XFree(s);
    return first;
}

// Lists the primary screen first, then the others in the server's order. The list is never empty:
// without Xinerama screens it holds one rectangle of the desktop size settings.
std::vector<Rect> GetScreenRects() {
    std::vector<Rect> out;
    int n = 0;
    XineramaScreenInfo* s = QueryScreens(&n);
    if (!s) {
        out.push_back(Rect{0, 0, static_cast<uint32_t>(ZorDesktopWidth),
                           static_cast<uint32_t>(ZorDesktopHeight)});
        return out;
    }
    int primary = -1;
    for (int i = 0; i < n; ++i) {
        if (s[i].x_org != 0 || s[i].y_org != 0) continue;
        // Screens showing the same picture share the origin, so the size decides: for a 1280 x
        // 1024 desktop, a 1920 x 1080 screen at (0, 0) is passed over if a 1280 x 1024 one
        // follows.
        if (s[i].width == ZorDesktopWidth && s[i].height == ZorDesktopHeight) {
            primary = i;
            break;
        }
        primary = i;  // failing an exact match, the last screen at (0, 0)
    }
    // With no screen at the origin primary stays -1, and the loop below adds them all.
    if (primary >= 0) {
        std::fprintf(stderr, "add [%d] %d %d %d %d dtop=%d %d\n", primary, s[primary].x_org,
                     s[primary].y_org, s[primary].width, s[primary].height, ZorDesktopWidth,
                     ZorDesktopHeight);
        out.push_back(ScreenRect(s[primary]));
    }
    for (int i = 0; i < n; ++i) {
        if (i == primary) continue;
        std::fprintf(stderr, "add [%d] %d %d %d %d\n", i, s[i].x_org, s[i].y_org, s[i].width,
                     s[i].height);
        out.push_back(ScreenRect(s[i]));
    }
    XFree(s);
    return out;
}

int DesktopWidth() {
    // Width and height fall back independently of each other.
    return ZorDesktopWidth > 0 ? ZorDesktopWidth : static_cast<int>(gScreenRect.width);
}

int DesktopHeight() {
    return ZorDesktopHeight > 0 ? ZorDesktopHeight : static_cast<int>(gScreenRect.height);
}
