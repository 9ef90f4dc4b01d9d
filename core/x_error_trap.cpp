#include "core/x_error_trap.h"

#include "core/globals.h"

namespace {
// Request ranges of traps: open traps and the last closed ones, whose
// errors can arrive after the trap has gone (no sync at its end).
struct Range {
    unsigned long first = 0;
    unsigned long last = 0;  // 0 = still open
    XErrorTrap* owner = nullptr;
    bool used = false;
    void (*report)(unsigned char) = nullptr;
};
// Enough for the traps of many windows managed between two round trips
// (an error arrives at the latest with the reply to a later request).
constexpr int kRanges = 1024;
Range gRanges[kRanges];
int gNextRange = 0;
}  // namespace

XErrorTrap::XErrorTrap(Display* dpy) : dpy_(dpy ? dpy : gDisplay) {
    firstSerial_ = dpy_ ? NextRequest(dpy_) : 0;
    slot_ = gNextRange;
    gNextRange = (gNextRange + 1) % kRanges;
    gRanges[slot_] = Range{firstSerial_, 0, this, true};
}

XErrorTrap::~XErrorTrap() {
    Range& r = gRanges[slot_];
    if (r.owner == this) {
        r.last = dpy_ ? NextRequest(dpy_) - 1 : 0;
        r.owner = nullptr;
        if (r.last < r.first) r.used = false;  // no request was made
    }
}

void XErrorTrap::ReportLater(void (*report)(unsigned char)) {
    if (gRanges[slot_].owner == this) gRanges[slot_].report = report;
}

bool XErrorTrap::Failed(bool sync) {
    if (sync && dpy_) XSync(dpy_, False);
    return failed_;
}

bool XErrorIsTrapped(const XErrorEvent* e) {
    for (Range& r : gRanges) {
        if (!r.used || e->serial < r.first) continue;
        if (r.owner == nullptr && e->serial > r.last) continue;
        if (r.owner) {
            r.owner->failed_ = true;
            r.owner->lastError_ = e->error_code;
        }
        if (auto report = r.report) {
            r.report = nullptr;  // once per trap
            report(e->error_code);
        }
        return true;
    }
    return false;
}
