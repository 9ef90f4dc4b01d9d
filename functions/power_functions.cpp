// Lock, postpone and the power states that follow a lock.
#include <cstring>
#include <string>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/log.h"
#include "core/spawn.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/session_functions.h"
#include "services/exit_dialog.h"
#include "services/screen_saver.h"
#include "services/vt_block.h"
#include "widgets/choice_dialog.h"
#include "zorcore/messages.h"
#include "zordbus.h"

namespace {

bool IsSet(const char* s) { return s && *s; }

// The command setting of a power function, or null.
const char* PowerCommand(int32_t f) {
    switch (f) {
        case ZORWM_STANDBY:
            return StandbyCmd;
        case ZORWM_SUSPEND:
            return SuspendCmd;
        case ZORWM_HIBERNATE:
            return HibernateCmd;
        default:
            return nullptr;
    }
}

bool LockerActive() { return gScreenSaver && gScreenSaver->GetLocker(); }

}  // namespace

void Postpone() {
    // Which items are enabled is decided once, when the dialog is first made.
    static bool made = false;
    static bool enabled[4] = {true, false, false, false};
    if (!made) {
        made = true;
        enabled[1] = dbus_UPower_CanStandby() == 1 || IsSet(StandbyCmd);
        enabled[2] = dbus_UPower_CanSuspend() == 1 || IsSet(SuspendCmd);
        enabled[3] = dbus_UPower_CanHibernate() == 1 || IsSet(HibernateCmd);
    }
    const char* items[4] = {GetZorWMMessage(91, "Lock screen"), GetZorWMMessage(6, "Standby"),
                            GetZorWMMessage(7, "Suspend"), GetZorWMMessage(8, "Hibernate")};
    const char* icons[4] = {"lock_lock.png", "lock_standby.png", "lock_suspend.png",
                            "lock_hibernate.png"};
    int choice = RunChoiceDialog(GetZorWMMessage(18, "Postpone session"), items, enabled, 4, icons,
                                 nullptr, 48);
    static const uint32_t kFunctions[5] = {0, ZORWM_LOCK, ZORWM_STANDBY, ZORWM_SUSPEND,
                                           ZORWM_HIBERNATE};
    if (choice >= 1 && choice <= 4) ExecFunction(kFunctions[choice]);
}

void LockScreen() {
    if (gScreenSaver) {
        gScreenSaver->Start();
        return;
    }
    if (!IsSet(ScreenSaver)) return;
    if (std::strcmp(ScreenSaver, "internal") == 0) {
        gScreenSaver = new class ScreenSaver(ScreenSaver, ScreenSaverDelay);
        gScreenSaver->Start();
        return;
    }
    pid_t pid = ExecCommand(ScreenSaver, nullptr, false, true);
    if (pid > 0) gLastLaunchPid = pid;
    ExecAfterLockFunction();
}

void SleepAfterLock(int32_t number) {
    if (!CheckOpenSessions(0)) return;
    if (IsSet(XOSDisplaySleepCmd)) {
        std::string notice = GetZorWMMessage(140, "Goto energy saving state...");
        notice += "\n";
        SpawnShellLine(XOSDisplaySleepCmd, notice.c_str());
    }
    gAfterLockFunction = number;
    if (!LockScreenWhenSwitch) {
        ExecAfterLockFunction();
        return;
    }
    BlockVT(true);
    ExecFunction(ZORWM_LOCK);
    // The locker performs the power function once the screen is locked.
    // When no locker could start, the machine still goes to sleep, and the
    // consoles are not left blocked.
    if (gAfterLockFunction != 0 && !(gScreenSaver && gScreenSaver->AfterLockQueued())) {
        if (!LockerActive())
            LogMessage("the screen could not be locked before the energy saving state; "
                       "going on unlocked");
        ExecAfterLockFunction();
        if (!LockerActive()) BlockVT(false);
    }
}

int ExecAfterLockFunction() {
    int32_t f = gAfterLockFunction;
    gAfterLockFunction = 0;
    if (f == 0) return 0;
    if (f != ZORWM_STANDBY && f != ZORWM_SUSPEND && f != ZORWM_HIBERNATE) {
        LogMessage("Only LM_STANDBY, LM_SUSPEND, LM_HIBERNATE are allowed to be after lock funcs");
        return 0;
    }
    if (gScreenSaver) StopLockDpmsTimer();
    const char* command = PowerCommand(f);
    if (IsSet(command)) {
        ExecCommand(command, nullptr, true, false);
        return 1;
    }
    char* error = f == ZORWM_STANDBY   ? dbus_UPower_Standby()
                  : f == ZORWM_SUSPEND ? dbus_UPower_Suspend()
                                       : dbus_UPower_Hibernate();
    if (!error) return 1;
    LogMessage("power service: %s", error);
    delete[] error;
    return 0;
}
