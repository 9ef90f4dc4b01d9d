#include "services/power_capabilities.h"

#include "core/startup_steps.h"
#include "zordbus.h"

namespace {

enum { kSuspend, kHibernate, kStop, kRestart, kCount };

struct Round {
    int answers[kCount] = {-1, -1, -1, -1};
    int awaited = 0;
    bool done = false;
};
Round gRound;

// The flags are set once all answers of the round are in, with one log
// line, as a start that waited for each would have set them.
void OnAnswer(int can, void* slot) {
    gRound.answers[static_cast<int*>(slot) - gRound.answers] = can;
    if (--gRound.awaited > 0) return;
    gRound.done = true;
    SetPowerCapabilities(dbus_UPower_CanStandby(), gRound.answers[kSuspend],
                         gRound.answers[kHibernate], gRound.answers[kStop],
                         gRound.answers[kRestart]);
}

}  // namespace

void RefreshPowerCapabilities() {
    if (gRound.awaited > 0) return;
    gRound.awaited = kCount;
    for (int& a : gRound.answers) a = -1;
    dbus_UPower_CanSuspend_async(OnAnswer, &gRound.answers[kSuspend]);
    dbus_UPower_CanHibernate_async(OnAnswer, &gRound.answers[kHibernate]);
    dbus_CKit_CanStop_async(OnAnswer, &gRound.answers[kStop]);
    dbus_CKit_CanRestart_async(OnAnswer, &gRound.answers[kRestart]);
}

bool PowerCapabilitiesKnown() { return gRound.done && gRound.awaited == 0; }
