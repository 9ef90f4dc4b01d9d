/*
 * Folds a round of service answers into five flags; a silent service leaves its flags as an
 * earlier round set them.
 */
#include "core/power_capabilities.h"

#include <cstdio>

bool gCanStandby = false, gCanSuspend = false, gCanHibernate = false, gCanStop = false,
     gCanRestart = false;

static void TakeAnswer(bool& flag, int answer) {
    // Any positive answer counts as yes: 2 sets the flag, 0 clears it, -1 leaves it.
    if (answer >= 0) flag = answer != 0;
}

void SetPowerCapabilities(int standby, int suspend, int hibernate, int stop, int restart) {
    TakeAnswer(gCanStandby, standby);
    TakeAnswer(gCanSuspend, suspend);
    TakeAnswer(gCanHibernate, hibernate);
    TakeAnswer(gCanStop, stop);
    TakeAnswer(gCanRestart, restart);
    std::fprintf(stderr,
                 "upower: standby=%d suspend=%d hibernate=%d, ckit: shutdown=%d reboot=%d\n",
                 gCanStandby, gCanSuspend, gCanHibernate, gCanStop, gCanRestart);
}
