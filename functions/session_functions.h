// The session functions of the executor: end of session, postponing, lock,
// power states and change of user.
#pragma once
#include <cstdint>

// ZORWM_EXIT, ZORWM_LOGOUT, ZORWM_REBOOT, ZORWM_SHUTDOWN.
void EndSession(uint32_t number);
// The shutdown type (-1 default, 0 none, 1 reboot, 2 halt, 3 logout) of an
// end-of-session function as the settings decide; sets gShutdownCommand.
int ShutdownTypeFor(uint32_t number);

// The postpone dialog: lock, standby, suspend or hibernate.
void Postpone();
// Locks the screen (or starts the configured saver program).
void LockScreen();
// ZORWM_STANDBY, ZORWM_SUSPEND, ZORWM_HIBERNATE: lock first when asked,
// then the power action.
void SleepAfterLock(int32_t number);

// ZORWM_CHANGE_USER and its three direct forms.
void ChangeUser(uint32_t number);
