/*
 * Keeps the time text in the taskbar's tray current. StartClock sets the format, measures the room
 * it needs and queues the first tick; OnClockTimer then runs every second, calls DrawClock when
 * the text has changed, and queues itself again. A tick that finds the system time stepped runs
 * the clock update function first. Drawing, clicks and the tooltip share the rectangle from
 * GetClockRect, which rests on the size that CalcClockSize measured. clockText and the gClockLast
 * variables carry state from one tick to the next.
 */
#include "shell/clock.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "config/named_menus.h"
#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/run_function.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "shell/menu_builders.h"
#include "shell/taskbar.h"
#include "shell/taskbar_sizes.h"
#include "widgets/deferred_picture.h"
#include "widgets/font_slots.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "widgets/tooltip.h"
#include "wm/lumo.h"

int64_t gClockTestOffset = 0;
int gClockLastX = -1000, gClockLastY = -1000;
time_t gClockLastTick = 0;

namespace {

constexpr uint64_t kTickMs = 1000;
constexpr int kTrayMargin = 3;
constexpr const char* kDefaultClockFormat = "%R";
constexpr const char* kDefaultDateFormat = "%A, %B %e, %Y";

Callback<Taskbar>* TickOf(Taskbar* t) { return new Callback<Taskbar>(t, &Taskbar::OnClockTimer); }

}  // namespace

time_t ClockNow() { return time(nullptr) + static_cast<time_t>(gClockTestOffset); }

void FormatClockText(const char* format, time_t t, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!format || !*format) return;
    struct tm local {};
    if (!localtime_r(&t, &local)) return;
    // strftime leaves the buffer undefined when the text does not fit.
    if (strftime(out, size, format, &local) == 0) out[0] = '\0';
}

int DampClockCoordinate(int wanted, int* last) {
    // The last value is left alone when a move is ignored, so small steps cannot add up unseen:
    // with 100 drawn, a wanted 101 gives 100, and a later 102 is two away and is taken.
    if (*last != -1000 && std::abs(wanted - *last) <= 1) return *last;
    *last = wanted;
    return wanted;
}

// Both comparisons are strict: after a tick at 1000, the times 985 and 1015 pass, while 984 and
// 1016 count as steps.
bool ClockJumped(time_t last, time_t now) { return last < now - 15 || last > now + 15; }

void Taskbar::StartClock() {
    if (!UseClock) return;
    SetClockFormat(ClockFormat && *ClockFormat ? ClockFormat : kDefaultClockFormat);
    if (gTimer) gTimer->SetTimeout(kTickMs, TickOf(this));
    if (!clockMenu) {
        DeferScalablePictures later;  // decoded when the menu shows them
        clockMenu = BuildMenu(gClockMenuItems, gRootLumo);
    }
    if (!clockTooltip) clockTooltip = new Tooltip(nullptr);
}

// The pointers are set to null as their objects go, so a second call finds nothing to release and
// StartClock sees what it must build again.
void Taskbar::StopClock() {
    if (gTimer) gTimer->ResetTimeout(TickOf(this));
    if (clockMenu) DisposeMenu(clockMenu);
    clockMenu = nullptr;
    delete clockTooltip;
    clockTooltip = nullptr;
    std::free(clockFormat);
    clockFormat = nullptr;
}

void Taskbar::SetClockFormat(const char* format) {
    if (!format || !*format) return;
    const size_t n = std::strlen(format);
    // The length of the old text stands for the buffer's capacity: going from "%H:%M" to "%R"
    // reuses the buffer, going back allocates again.
    if (!clockFormat || std::strlen(clockFormat) < n) {
        std::free(clockFormat);
        clockFormat = static_cast<char*>(std::malloc(n + 1));
        if (!clockFormat) return;
    }
    std::memcpy(clockFormat, format, n + 1);
    CalcClockSize();
}

std::vector<std::string> ClockSizeTexts(const char* format, time_t now) {
    std::vector<std::string> texts;
    if (!format || !*format) return texts;
    struct tm local {};
    if (!localtime_r(&now, &local)) return texts;
    // The widest time: 23:59:59 on the 31st.
    local.tm_sec = 59, local.tm_min = 59, local.tm_hour = 23;
    local.tm_mday = 31, local.tm_yday = 365;
    // strftime prints the fields as given, without checking them against a calendar, so day 31 can
    // stand with all 84 pairs of month and weekday. "%R" yields the single text 23:59; a format
    // with both names yields up to 84.
    for (int month = 0; month < 12; ++month)
        for (int day = 0; day < 7; ++day) {
            local.tm_mon = month, local.tm_wday = day;
            char text[128];
            if (strftime(text, sizeof text, format, &local) == 0) text[0] = '\0';
            if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
        }
    return texts;
}

void Taskbar::CalcClockSize() {
    clockWidth = clockHeight = 0;
    if (!UseClock) return;
    for (const std::string& text : ClockSizeTexts(clockFormat, ClockNow())) {
        XRectangle ext{};
        GetTextExtents(FONT_TASKBAR_CLOCK, text.c_str(), static_cast<int>(text.size()), &ext);
        clockWidth = std::max(clockWidth, static_cast<int>(ext.width));
        clockHeight = std::max(clockHeight, static_cast<int>(ext.height));
    }
}

void Taskbar::FitClock() {
    CalcClockSize();
    if (KeepClockRoom())
        SetPosition(position, false, true);
    else
        LayoutTray(false);
}

// The rectangle is in the tray window's coordinates. Except in a horizontal one-line tray the
// clock sits at the bottom: a button height of 24, clockHeight 12 and trayHeight 60 give h = 26
// and y = 34. With the clock off it stays all zero.
void Taskbar::GetClockRect(Rect* out) const {
    if (!out) return;
    *out = Rect{};
    if (!UseClock) return;
    const int h = std::max(gTaskButtonHeight + 2, clockHeight);
    out->x = (trayInOneLine ? indicatorsWidth : 0) + kTrayMargin;
    out->width = static_cast<uint32_t>(clockWidth > 0 ? clockWidth : 0);
    out->height = static_cast<uint32_t>(h > 0 ? h : 0);
    out->y = IsHorizontal() && trayInOneLine ? 1 : trayHeight - h;
}

void Taskbar::DrawClock() {
    if (!UseClock) return;
    // Refreshed even when there is no tray to draw in, because OnClockTimer compares the next text
    // with it.
    FormatClockText(clockFormat, ClockNow(), clockText, sizeof clockText);
    if (!gDisplay || !tray) return;
    const int length = static_cast<int>(std::strlen(clockText));
    XRectangle ext{};
    GetTextExtents(FONT_TASKBAR_CLOCK, clockText, length, &ext);
    Rect r;
    GetClockRect(&r);
    int x = (trayInOneLine ? indicatorsWidth : 0) + kTrayMargin;
    if (clockWidth != 0) x += (clockWidth - ext.width) / 2 - ext.x;
    if (UseXft) x -= 1;
    // The result is a baseline, and ext.y is negative for ink above it: r.y 1, button height 24,
    // ext.height 10 and ext.y -10 give 1 + 7 + 10 = 18.
    const int y = r.y + std::abs(gTaskButtonHeight - ext.height) / 2 - ext.y;
    // The last drawn position must be read before the damping calls below overwrite it, so that
    // the clear can start where the previous text began.
    const int cx = std::min(r.x, gClockLastX == -1000 ? r.x : gClockLastX);
    const int cy = std::min(r.y, gClockLastY == -1000 ? r.y : gClockLastY);
    const int drawX = DampClockCoordinate(x, &gClockLastX);
    const int drawY = DampClockCoordinate(y, &gClockLastY);
    const int ch = std::max(std::max(static_cast<int>(r.height), gTaskButtonHeight),
                            static_cast<int>(ext.height));
    XErrorTrap trap;
    // XClearArea takes a width or height of 0 as "up to the window's edge", which would wipe more
    // of the tray; the added 3 and the fallback of 1 prevent that.
    XClearArea(gDisplay, tray, cx, cy, static_cast<unsigned>(r.width + 3),
               static_cast<unsigned>(ch > 0 ? ch : 1), False);
    if (length > 0)
        DrawString(tray, FONT_TASKBAR_CLOCK, &ClockStringColor, gGC, drawX, drawY, clockText,
                   length);
}

void Taskbar::OnClockTimer() {
    time_t now = ClockNow();
    bool updated = false;
    int result = 0;
    if (gClockLastTick && ClockJumped(gClockLastTick, now)) {
        LogMessage("Taskbar time counter was not advanced: %d - %d = %d!!!!",
                   static_cast<int>(gClockLastTick), static_cast<int>(now),
                   static_cast<int>(gClockLastTick - now));
        // The old setting is put back before the check of gTaskbar below, so the early return does
        // not leave remote commands off.
        const bool remote = AllowRemoteCmd;
        AllowRemoteCmd = false;
        result = RunFunction(ZORWM_UPDATE_CLOCK);
        AllowRemoteCmd = remote;
        // The taskbar may have gone with the function: nothing more of
        // ours is touched then.
        if (gTaskbar != this) return;
        gClockLastTick = ClockNow();
        updated = true;
    } else {
        gClockLastTick = now;
    }
    // Returning without queuing ends the chain of ticks; StartClock begins a new one.
    if (!UseClock) return;
    char text[sizeof clockText];
    FormatClockText(clockFormat, now, text, sizeof text);
    if (std::strcmp(text, clockText) != 0) DrawClock();
    // A clock update that ran has queued the tick again itself.
    if (updated && result != 0) return;
    if (gTimer) gTimer->SetTimeout(kTickMs, TickOf(this));
}

void Taskbar::OnClockPress(const XButtonEvent* ev) {
    CancelClockTooltip();
    if (!UseClock || !ev) return;
    Rect r;
    GetClockRect(&r);
    if (!PointInRect(Point{ev->x, ev->y}, r)) return;
    const Point at{ev->x_root, ev->y_root};
    if (IsDoubleClick(lastClockClick, ev->time, at, at, false)) return;
    // Unsigned 32-bit subtraction stays right when the server's millisecond time wraps: 0xFFFFFF00
    // to 0x00000100 gives 512. With a DoubleClickTime of 400, a press within 100 ms of the last
    // accepted one is dropped.
    const uint32_t since = static_cast<uint32_t>(ev->time) - static_cast<uint32_t>(lastClockClick);
    if (static_cast<double>(since) <= DoubleClickTime * 0.25) return;
    lastClockClick = ev->time;
    // The click action is whatever item stands last in the menu, so a change to the menu's order
    // changes what a click does.
    if (clockMenu && clockMenu->itemCount > 0) clockMenu->ExecItem(clockMenu->itemCount - 1);
}

bool Taskbar::OnClockButton3Press(const XButtonEvent* ev) {
    CancelClockTooltip();
    if (!UseClock || !ev || !clockMenu) return false;
    Rect r;
    GetClockRect(&r);
    if (!PointInRect(Point{ev->x, ev->y}, r)) return false;
    Point at{};
    int gravity = 0;
    clockMenu->CalcPopupPosition(&at, Point{ev->x_root, ev->y_root}, &gravity);
    clockMenu->Show(at.x, at.y, gravity);
    return true;
}

namespace {

// Whether the pointer stands on the clock of the taskbar's tray.
bool PointerOnClock(const Taskbar* t) {
    if (!gDisplay || !t->tray) return false;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, x = 0, y = 0;
    unsigned mask = 0;
    XErrorTrap trap;
    if (!XQueryPointer(gDisplay, t->tray, &root, &child, &rx, &ry, &x, &y, &mask)) return false;
    Rect r;
    t->GetClockRect(&r);
    return PointInRect(Point{x, y}, r);
}

}  // namespace

void Taskbar::OnClockEnter() {
    if (!UseClock || !clockTooltip || clockTooltip->shown || clockTooltipShown) return;
    if (!PointerOnClock(this)) return;
    const char* format =
        ClockMessageFormat && *ClockMessageFormat ? ClockMessageFormat : kDefaultDateFormat;
    FormatClockText(format, ClockNow(), tooltipText, sizeof tooltipText);
    clockTooltip->SetText(tooltipText);
    clockTooltip->Schedule(Tooltip::kDefaultDelay);
    // Set when the tooltip is scheduled, not when it appears, so further enter and motion events
    // do not schedule it again until the flag is cleared.
    clockTooltipShown = true;
}

void Taskbar::OnClockMotion() {
    if (clockTooltip && !clockTooltip->shown) clockTooltip->Restart();
    if (clockTooltipShown || !UseClock || !clockTooltip) return;
    // The pointer can reach the clock from elsewhere in the tray without a new enter event; motion
    // then stands in for it.
    if (PointerOnClock(this)) {
        OnClockEnter();
    } else {
        clockTooltip->Cancel();
        clockTooltipShown = false;
    }
}

void Taskbar::CancelClockTooltip() {
    if (clockTooltip) clockTooltip->Cancel();
    clockTooltipShown = false;
}
