/*
 * Runs the div-adazo blockVT and unblockVT commands, with gVtBlocked keeping repeated calls from
 * running either twice.
 */
#include "core/vt_block.h"

#include <cstdlib>

#include "config/variables.h"
#include "core/globals.h"
#include "zorcore/session.h"

static bool gVtBlocked = false;

bool BlockVT(bool block) {
    if (block) {
        if (!gVtBlocked && LockerTTYLock && numWho() < 2 && gDmAvailable) {
            int r = std::system("div-adazo blockVT");
            (void)r;
            gVtBlocked = true;
        }
    } else if (gVtBlocked && gDmAvailable) {
        int r = std::system("div-adazo unblockVT");
        (void)r;
        gVtBlocked = false;
    }
    return gVtBlocked;
}
