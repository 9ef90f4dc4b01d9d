// Lock, postpone and the power states that follow a lock.
#include <cstring>
#include <string>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/log.h"
#include "core/startup_steps.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/program_spawn.h"
#include "functions/session_functions.h"
#include "services/exit_dialog.h"
#include "services/power_capabilities.h"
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

// The power service's answer to a power action, which is not waited for.
void OnPowerActionDone(const char* error, void*) {
    if (error) LogMessage("power service: %s", error);
}

}  // namespace

void Postpone() {
    // Which items are enabled is decided once, when the dialog is first made
    // with the power service's answers to the start's questions; while they
    // are not all in, what is known so far is shown and asked again later.
    static bool made = false;
    static bool enabled[4] = {true, false, false, false};
    if (!made) {
        made = PowerCapabilitiesKnown();
        if (!made) RefreshPowerCapabilities();
        enabled[1] = gCanStandby || IsSet(StandbyCmd);
        enabled[2] = gCanSuspend || IsSet(SuspendCmd);
        enabled[3] = gCanHibernate || IsSet(HibernateCmd);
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
            LogMessage(
                "the screen could not be locked before the energy saving state; "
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
    if (f == ZORWM_STANDBY) {
        // Answered at once: the service has no stand-by of its own.
        char* error = dbus_UPower_Standby();
        if (!error) return 1;
        LogMessage("power service: %s", error);
        delete[] error;
        return 0;
    }
    // Sent and not waited for: its answer is logged when it comes.
    if (f == ZORWM_SUSPEND)
        dbus_UPower_Suspend_async(OnPowerActionDone, nullptr);
    else
        dbus_UPower_Hibernate_async(OnPowerActionDone, nullptr);
    return 1;
}
