// The tray's balloon messages: announced by a docked icon, received in
// chunks of up to 20 bytes, shown at the icon and cancelled by the icon or
// after the announced timeout.
#include <X11/Xlib.h>

#include <cstring>

#include "config/variables.h"
#include "core/callback.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "services/sound.h"
#include "shell/indicator.h"
#include "widgets/tooltip.h"

namespace {

// The balloon holds at most this many characters.
constexpr size_t kBalloonMax = 59;
// A client's timeout is taken up to about 24 days.
constexpr int64_t kMaxTimeoutMs = 0x7fffffff;

}  // namespace

bool AppendBalloonChunk(char text[60], uint64_t length, const char* chunk) {
    const size_t c = strnlen(text, kBalloonMax);
    const size_t a = chunk ? strnlen(chunk, 20) : 0;
    size_t end = c + a;
    if (end >= kBalloonMax)
        end = kBalloonMax;
    else if (end > length)
        end = length > c ? static_cast<size_t>(length) : c;
    if (end > c) std::memcpy(text + c, chunk, end - c);
    text[end] = '\0';
    return end >= length || end >= kBalloonMax;
}

void Indicator::BeginMessage(int64_t timeout, uint64_t length, int64_t id) {
    if (!tooltip) return;
    tooltip->Cancel();
    if (cancelArmed && gTimer)
        gTimer->ResetTimeout(new Callback<Indicator>(this, &Indicator::CancelMessage));
    cancelArmed = false;
    balloonText[0] = '\0';
    balloonTimeout = timeout < 0 ? 0 : (timeout > kMaxTimeoutMs ? kMaxTimeoutMs : timeout);
    balloonLength = length;
    balloonId = id;
}

void Indicator::AppendMessageData(const char* chunk) {
    if (!tooltip || balloonLength == 0) return;
    const size_t before = strnlen(balloonText, kBalloonMax);
    const bool wasComplete = before >= balloonLength || before >= kBalloonMax;
    // Chunks after the message is complete change nothing: one cancel stays
    // pending for it.
    if (wasComplete) return;
    if (!AppendBalloonChunk(balloonText, balloonLength, chunk)) return;
    tooltip->SetText(balloonText);
    if (balloonTimeout > 0) ArmBalloonCancel();
}

void Indicator::ArmBalloonCancel() {
    if (!gTimer) return;
    if (cancelArmed) gTimer->ResetTimeout(new Callback<Indicator>(this, &Indicator::CancelMessage));
    gTimer->SetTimeout(static_cast<uint64_t>(balloonTimeout),
                       new Callback<Indicator>(this, &Indicator::CancelMessage));
    cancelArmed = true;
}

void Indicator::ShowMessage(int32_t displayTime) {
    if (!tooltip || balloonLength == 0 || !gDisplay) return;
    Point at{0, 0};
    if (client) {
        XErrorTrap trap;
        Window child = 0;
        int rx = 0, ry = 0;
        if (XTranslateCoordinates(gDisplay, client, gRoot, 0, 0, &rx, &ry, &child))
            at = Point{rx, ry};
    }
    if (tooltip->shown) tooltip->Hide();
    tooltip->ShowAt(at, displayTime);
    PlaySound(ForceTrayMessageSound, false);
}

void Indicator::CancelMessage() {
    if (!tooltip) return;
    tooltip->Cancel();
    if (cancelArmed && gTimer)
        gTimer->ResetTimeout(new Callback<Indicator>(this, &Indicator::CancelMessage));
    cancelArmed = false;
    balloonLength = 0;
    balloonId = -1;
    balloonText[0] = '\0';
    tooltip->SetText(nullptr);
}
