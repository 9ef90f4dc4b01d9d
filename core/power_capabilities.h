// What the power and session services allow, as start-up found it and the
// exit dialog and the power functions read it.
#pragma once

// False until the services answer.
extern bool gCanStandby, gCanSuspend, gCanHibernate, gCanStop, gCanRestart;

// Takes the answers of a round (-1: none, the flag stays) and logs the result.
void SetPowerCapabilities(int standby, int suspend, int hibernate, int stop, int restart);
