// What the power service allows, asked without waiting: the questions go
// out at start (and when asked again), the answers fill gCanStandby and its
// neighbours (core/startup_steps.h) as they come, and the dialogs read
// those flags.
#pragma once

// Asks the power service again; nothing while a round of questions is
// still under way.
void RefreshPowerCapabilities();
// Every question of the last round has its answer (or its end of time).
bool PowerCapabilitiesKnown();
