// The function executor: runs a numbered function that needs no particular
// window, menu or argument, and the state the session functions share.
#pragma once
#include <cstdint>
#include <string>

#include "core/rect.h"
#include "services/shutdown_state.h"  // gAfterLockFunction, gShutdownCommand

// 1 when the function was handled (refusals included), 0 when the number is
// above 192 or belongs to another executor.
int ExecFunction(uint32_t number);

// Performs the power function queued for after the lock; 1 when it was
// performed. Always clears gAfterLockFunction.
int ExecAfterLockFunction();

// Start panel: -1 try the session bus first, 0 always start the program,
// 1 the panel answered over the bus.
extern int16_t gStartPanelViaDBus;

// PagerGeometry saved by ZORWM_MAXIMIZE_PAGER, put back by ZORWM_RESTORE_PAGER.
extern GeometrySpec gSavedPagerGeometry;

// Run-time state of OnTopPager.
extern bool gPagerOnTop;
