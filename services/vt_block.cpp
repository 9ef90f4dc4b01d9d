#include "services/vt_block.h"

#include "config/variables.h"
#include "core/globals.h"
#include "core/spawn.h"
#include "zorcore/session.h"

static bool gVtBlocked = false;

namespace {

// The display manager's helper runs on its own; the child reaper collects
// it, so the main loop never waits for it.
void RunVtHelper(const char* what) {
    const char* argv[] = {"div-adazo", what, nullptr};
    SpawnProgram(argv);
}

}  // namespace

bool BlockVT(bool block) {
    if (block) {
        if (!gVtBlocked && LockerTTYLock && numWho() < 2 && gDmAvailable) {
            RunVtHelper("blockVT");
            gVtBlocked = true;
        }
    } else if (gVtBlocked && gDmAvailable) {
        RunVtHelper("unblockVT");
        gVtBlocked = false;
    }
    return gVtBlocked;
}
