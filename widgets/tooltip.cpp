/*
 * Runs a tooltip from text to window: the text is wrapped when set, the window is made at the
 * first showing, and gTimer drives the rest. Schedule arms Show, which places the window and
 * starts SlideStep; that re-arms itself until the window has its full height and then arms Hide.
 * Pending calls are found again by object and method, which is how Cancel, Hide and Restart
 * withdraw them. The extents computed by Wrap give the window its size and Draw its offsets, so
 * they must match the current text and font. gTooltipContext leads from a window back to its
 * tooltip.
 */
#include "widgets/tooltip.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdlib>
#include <cstring>

#include "config/variables.h"
#include "core/callback.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/composite_hints.h"
#include "widgets/font_slots.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "widgets/text_wrap.h"
#include "wm/atoms.h"

XContext gTooltipContext = 0;

namespace {
const char kDefaultFontName[] = "-*-verdana-medium-r-normal-*-14-*-*-*-*-*-*-*";

const char* SlotFontName() {
    char** n = gFontTable[FONT_TOOLTIP].name;
    return n && *n ? *n : nullptr;
}

char* Copy(const char* s) { return s ? strdup(s) : nullptr; }
}  // namespace

// Null before Initialize has run, and for a window that CreateWindow did not register.
Tooltip* TooltipOf(Window w) {
    XPointer p = nullptr;
    if (!gDisplay || !gTooltipContext || !w) return nullptr;
    if (XFindContext(gDisplay, w, gTooltipContext, &p) != 0) return nullptr;
    return reinterpret_cast<Tooltip*>(p);
}

// A second call keeps the first context, as a new one would lose the windows already saved under
// it.
void Tooltip::Initialize() {
    if (!gTooltipContext) gTooltipContext = XUniqueContext();
}

// The font name is remembered so that Show can tell when the slot's font has changed since the
// text was measured.
Tooltip::Tooltip(const char* t) {
    text = Copy(t);
    const char* n = SlotFontName();
    fontName = strdup(n ? n : kDefaultFontName);
    Wrap();
}

// Timeouts go first, since one left in the queue would call into a freed object. The context entry
// goes before the window, so that TooltipOf cannot return this tooltip afterwards.
Tooltip::~Tooltip() {
    Cancel();
    if (gTimer) gTimer->CancelBoundTo(this);
    if (window && gDisplay) {
        if (gTooltipContext) XDeleteContext(gDisplay, window, gTooltipContext);
        ForgetTextDrawable(window);
        XDestroyWindow(gDisplay, window);
    }
    std::free(text);
    std::free(wrapped);
    std::free(fontName);
}

void Tooltip::Wrap() {
    std::free(wrapped);
    wrapped = nullptr;
    lineCount = 0;
    extents = XRectangle{};
    // Without text there is nothing to wrap; Show, CreateWindow and Draw all turn such a tooltip
    // away.
    if (!text || !*text) {
        extents.width = 3;
        return;
    }
    int lines = 0;
    XRectangle r{};
    // Lines may be half the work area wide, and at most 20 of them are counted. The extras of 6
    // leave 3 pixels on each side, matching the offset of 3 in Draw; with 3 more below, a text 100
    // wide gives a box of 109.
    wrapped = WrapText(text, FONT_TOOLTIP, static_cast<int>(gWorkArea.width / 2),
                       static_cast<int>(gWorkArea.height / 2), 20, &lines, &r, 6, 6);
    lineCount = static_cast<uint32_t>(lines > 0 ? lines : 0);
    extents = r;
    extents.width = static_cast<unsigned short>(extents.width + 3);
    XftFont* f = gSlotXftFonts[FONT_TOOLTIP];
    // A text that fits on one line is measured by its glyphs, so its box would vary with the
    // letters. With Xft the box is at least the font height plus 6: for a font 17 high, anything
    // up to 22 becomes 23.
    if (UseXft && f && f->height + 5 >= extents.height)
        extents.height = static_cast<unsigned short>(f->height + 6);
}

void Tooltip::SetText(const char* newText) {
    // The tooltip's own text may be passed in; freeing it before the copy would then read freed
    // memory.
    if (text == newText) return;
    std::free(text);
    text = Copy(newText);
    const char* n = SlotFontName();
    if (n && (!fontName || std::strcmp(n, fontName) != 0)) {
        std::free(fontName);
        fontName = strdup(n);
    }
    Wrap();
}

void Tooltip::Schedule(int64_t delay) {
    if (!TooltipEnabled || !gTimer) return;
    // The default is the largest int64_t, so 0 stays a real delay; negative delays count as 0.
    const uint64_t ms = delay == kDefaultDelay ? static_cast<uint64_t>(TooltipDelayTime)
                                               : static_cast<uint64_t>(delay < 0 ? 0 : delay);
    gTimer->SetTimeout(ms, new Callback<Tooltip>(this, &Tooltip::Show));
}

void Tooltip::Restart() {
    if (!gTimer) return;
    // The result tells whether a show was pending, and only then is it armed again. The new wait
    // is TooltipDelayTime, whatever delay Schedule was given. With tooltips switched off
    // meanwhile, the pending show is simply dropped.
    const bool removed = gTimer->ResetTimeout(new Callback<Tooltip>(this, &Tooltip::Show));
    if (removed && TooltipEnabled)
        gTimer->SetTimeout(static_cast<uint64_t>(TooltipDelayTime),
                           new Callback<Tooltip>(this, &Tooltip::Show));
}

// Hide withdraws the slide and the display time but not an armed show, which is removed here.
void Tooltip::Cancel() {
    if (shown) Hide();
    if (gTimer) gTimer->ResetTimeout(new Callback<Tooltip>(this, &Tooltip::Show));
}

void Tooltip::CreateWindow() {
    // An existing window is kept, so a tooltip has one window for its whole life.
    if (!gDisplay || !text || !*text || window) return;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = TooltipColor.pixel;
    a.border_pixel = TooltipStringColor.pixel;
    a.event_mask = ExposureMask;
    // X rejects a window with a zero side, hence the minimum of 1 here and wherever the window is
    // resized.
    const unsigned w = Width() > 0 ? static_cast<unsigned>(Width()) : 1;
    const unsigned h = Height() > 0 ? static_cast<unsigned>(Height()) : 1;
    window =
        XCreateWindow(gDisplay, gRoot, 0, 0, w, h, 1, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask, &a);
    if (!window) return;
    if (gTooltipContext)
        XSaveContext(gDisplay, window, gTooltipContext, reinterpret_cast<XPointer>(this));
    // The pointer passes through: a tooltip that cannot clear the pointer
    // (taller than the screen) would otherwise take it from the window it
    // belongs to, whose leave hides the tooltip, whose enter shows it again.
    if (gHasShape) {
        // Setting zero rectangles empties the input shape alone; the visible shape stays as it is.
        XErrorTrap trap;
        XShapeCombineRectangles(gDisplay, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    }
    shown = false;
    SetCompositeHints(window, XA_NET_WM_WINDOW_TYPE_TOOLTIP, TooltipShadow, TooltipOpacity,
                      TooltipFadeShow, TooltipFadeHide);
}

// Places the tooltip below the pointer by the cursor size, or as low as the limits allow, then
// moves it until it no longer covers the pointer's row. For a height of 1080, cursor 24, H 30 and
// p.y 1040, 1094 is too low, so Y starts at 1025. The rows 1025 to 1055 cover 1040, and the walk
// goes up to 1009.
Point Tooltip::CalcPosition(int W, int H, const Point& p) {
    int LW = ZorDesktopWidth, LH = ZorDesktopHeight;
    // An anchor outside the desktop size, or a size not yet known, falls back to the screen's.
    if (p.x > LW || p.y > LH || LW <= 0 || LH <= 0) {
        LW = static_cast<int>(gScreenRect.width);
        LH = static_cast<int>(gScreenRect.height);
    }
    int X = p.x;
    // Keeps 2 pixels free at the right: with LW 1920 and W 200, an anchor at 1800 gives 1718. A
    // tooltip too wide for that starts at 2.
    if (p.x + W >= LW - 2) X = LW - 2 - W < 2 ? 2 : LW - 2 - W;
    const int K = gCursorSize;
    int Y = p.y + K + H < LH - 1 ? p.y + K : LH - 1 - H - K;
    // Step away from the pointer, up first; a tooltip as tall as the
    // screen cannot clear it, so the walk is bounded and Y kept on screen.
    bool up = true;
    // The limit on turns allows about one full trip up and one down, enough to try the places on
    // either side of the pointer.
    for (int turns = 0; p.y >= Y && p.y <= Y + H && turns < 2 * LH + 4; ++turns) {
        if (up) {
            --Y;
            if (Y < 1) up = false;
        } else {
            ++Y;
            if (Y + H >= LH) up = true;
        }
    }
    // Kept on the screen (the limits may be those of the whole desktop).
    const int SH =
        static_cast<int>(gScreenRect.height) > 0 ? static_cast<int>(gScreenRect.height) : LH;
    const int bottom = SH < LH ? SH : LH;
    if (Y + H + 1 > bottom) Y = bottom - H - 1;
    if (Y < 1) Y = 1;
    return Point{X, Y};
}

void Tooltip::Show() {
    if (!gDisplay || !text || !*text) return;
    // Nothing of dar-od's shows over the screen lock.
    if (IsScreenLocked()) return;
    // The slot's font may have changed since the last wrap, which makes both the line breaks and
    // the window size stale.
    const char* n = SlotFontName();
    if (fontName && n && std::strcmp(n, fontName) != 0) {
        std::free(fontName);
        fontName = strdup(n);
        Wrap();
        if (window)
            XResizeWindow(gDisplay, window, Width() > 0 ? static_cast<unsigned>(Width()) : 1,
                          Height() > 0 ? static_cast<unsigned>(Height()) : 1);
    }
    Point P{x, y};
    // An x of -1 stands for the pointer's position. XQueryPointer fails when the pointer is on
    // another screen, and then nothing is shown.
    if (x == -1) {
        Window r, c;
        int wx, wy;
        unsigned m;
        if (!XQueryPointer(gDisplay, gRoot, &r, &c, &P.x, &P.y, &wx, &wy, &m)) return;
    }
    if (window) {
        // An existing window still has the colours of its creation or last showing, so they are
        // set again.
        XSetWindowBackground(gDisplay, window, TooltipColor.pixel);
        XSetWindowBorder(gDisplay, window, TooltipStringColor.pixel);
    } else {
        CreateWindow();
        if (!window) return;
    }
    const int W = Width() > 0 ? Width() : 1, H = Height() > 0 ? Height() : 1;
    const Point at = CalcPosition(W, H, P);
    const bool down = P.y < at.y;
    // Mapped one pixel high at the edge nearest the pointer: the top edge when the tooltip lies
    // below it, else the bottom edge.
    XMoveResizeWindow(gDisplay, window, at.x, down ? at.y - 1 : at.y + H - 2,
                      static_cast<unsigned>(W), 1);
    XMapRaised(gDisplay, window);
    // The value becomes slideSteps, the divisor in ShowSlideStep, so it must not be 0. It counts
    // steps: 10 means one at once and nine more about 10 ms apart.
    if (TooltipMotionSpeed < 1) {
        LogMessage("TooltipMotionSpeed must be positive value");
        TooltipMotionSpeed = 1;
    }
    // A slide or a display time still running starts again.
    if (gTimer) {
        gTimer->ResetTimeout(new Callback<Tooltip>(this, &Tooltip::SlideStep));
        gTimer->ResetTimeout(new Callback<Tooltip>(this, &Tooltip::Hide));
    }
    // Must precede the SlideStep call below, which returns at once for a tooltip not marked as
    // shown.
    shown = true;
    slideAt = at;
    slideDown = down;
    slideSteps = TooltipMotionSpeed;
    slideStep = 0;
    // The display time given for this showing outlives ShowAt's reset.
    slideDisplayTime = displayTime >= 1 ? displayTime : TooltipDisplayTime;
    SlideStep();
}

// Height grows in proportion to the step: H 40 with 8 steps is 15 high at step 3. When sliding up,
// y falls by as much as h grows, so the bottom edge stays put. A first step that rounds down to 0
// is drawn as 1.
void Tooltip::ShowSlideStep() {
    const int W = Width() > 0 ? Width() : 1, H = Height() > 0 ? Height() : 1;
    int h = H * slideStep / slideSteps;
    if (h < 1) h = 1;
    XMoveResizeWindow(gDisplay, window, slideAt.x,
                      slideDown ? slideAt.y - 1 : slideAt.y + H - h - 1, static_cast<unsigned>(W),
                      static_cast<unsigned>(h));
}

void Tooltip::SlideStep() {
    // A step that runs after Hide ends here, as Hide clears both shown and slideSteps.
    if (!gDisplay || !window || !shown || slideSteps < 1) return;
    // Without a queue the slide shows its last step at once.
    slideStep = gTimer ? slideStep + 1 : slideSteps;
    ShowSlideStep();
    if (!gTimer) return;
    if (slideStep < slideSteps) {
        XFlush(gDisplay);
        gTimer->SetTimeout(10, new Callback<Tooltip>(this, &Tooltip::SlideStep));
        return;
    }
    gTimer->SetTimeout(static_cast<uint64_t>(slideDisplayTime),
                       new Callback<Tooltip>(this, &Tooltip::Hide));
}

// Passes the place and time to Show through the fields, then resets them so that a later timed
// show follows the pointer again.
void Tooltip::ShowAt(const Point& p, int32_t time) {
    x = p.x;
    y = p.y;
    displayTime = time;
    Show();
    x = y = displayTime = -1;
}

void Tooltip::Hide() {
    if (window && gDisplay) XUnmapWindow(gDisplay, window);
    shown = false;
    slideStep = slideSteps = 0;
    // Both timeouts are withdrawn, or an old one could hide or resize the next showing.
    if (gTimer) gTimer->ResetTimeout(new Callback<Tooltip>(this, &Tooltip::SlideStep));
    if (gTimer) gTimer->ResetTimeout(new Callback<Tooltip>(this, &Tooltip::Hide));
    displayTime = -1;
}

void Tooltip::Draw() {
    if (!gDisplay || !window || !shown || !text || !*text || !wrapped) return;
    XftFont* f = gSlotXftFonts[FONT_TOOLTIP];
    // Both offsets are 3 pixels in from the corner, corrected by the measured origin: extents.y is
    // minus the ascent, so an ascent of 12 puts the baseline at 15.
    const int x0 = 3 - extents.x;
    if (lineCount < 2) {
        const int y0 = UseXft && f ? f->ascent + 3 : 3 - extents.y;
        DrawString(window, FONT_TOOLTIP, &TooltipStringColor, gGC, x0, y0, wrapped,
                   static_cast<int>(std::strlen(wrapped)));
        return;
    }
    // Taken from the whole box, so its margins are shared among the lines: 51 pixels for 3 lines
    // make 17 each.
    const int lineHeight = extents.height / static_cast<int>(lineCount);
    int y0 = 3 - extents.y;
    // An empty line draws nothing but still moves y0 down; a newline at the very end adds no line.
    for (const char* line = wrapped; *line;) {
        const char* nl = std::strchr(line, '\n');
        const int len = nl ? static_cast<int>(nl - line) : static_cast<int>(std::strlen(line));
        DrawString(window, FONT_TOOLTIP, &TooltipStringColor, gGC, x0, y0, line, len);
        y0 += lineHeight;
        if (!nl) break;
        line = nl + 1;
    }
}
