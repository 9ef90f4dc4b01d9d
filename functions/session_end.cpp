// End of session: logout, reboot, halt, or what the exit dialog offers.
#include <cstring>

#include "config/variables.h"
#include "core/exit_wm.h"
#include "core/globals.h"
#include "core/startup_steps.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/session_functions.h"
#include "services/exit_dialog.h"
#include "services/ksm_server.h"
#include "widgets/confirm_dialog.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "zorcore/messages.h"

namespace {

bool IsSet(const char* s) { return s && *s; }

// Reboot (type 1) and halt (type 2): the configured command, else the
// display manager, else ConsoleKit when its answer at start allowed it,
// else nothing.
int PowerOffRule(int type) {
    bool reboot = type == 1;
    const char* command = reboot ? RestartCmd : StopCmd;
    if (IsSet(command))
        gShutdownCommand = command;
    else if (gDmAvailable)
        gShutdownCommand = reboot ? "dm:shutdown\treboot\ttrynow\n" : "dm:shutdown\thalt\ttrynow\n";
    else if (reboot ? gCanRestart : gCanStop)
        gShutdownCommand = reboot ? "ck:reboot" : "ck:halt";
    return type;
}

int ManagedWindowCount() {
    int n = 0;
    for (ListNode<Lumo>* node = gDesktop.windows.head; node && node->item; node = node->next)
        if (node->item != gRootLumo) ++n;
    return n;
}

}  // namespace

int ShutdownTypeFor(uint32_t number) {
    gShutdownCommand.clear();
    switch (number) {
        case ZORWM_EXIT:
            if (UseExitDialog) return 3;
            if (!ShutdownType) return 3;
            if (std::strcmp(ShutdownType, "none") == 0) return 0;
            if (std::strcmp(ShutdownType, "default") == 0) return -1;
            if (std::strcmp(ShutdownType, "reboot") == 0) return PowerOffRule(1);
            if (std::strcmp(ShutdownType, "halt") == 0) return PowerOffRule(2);
            return 3;
        case ZORWM_REBOOT:
            return PowerOffRule(1);
        case ZORWM_SHUTDOWN:
            return PowerOffRule(2);
        default:
            return 3;
    }
}

void EndSession(uint32_t number) {
    int type = ShutdownTypeFor(number);
    if (UseConfirmDialog) {
        if ((type == 1 || type == 2) && !CheckOpenSessions(1)) {
            gShutdownCommand.clear();
            return;
        }
        if (ManagedWindowCount() > 0) {
            int answer = AskConfirmDialog(
                GetZorWMMessage(12, "Some applications are still running.  Really exit?"), nullptr,
                nullptr, -1, 0);
            if (answer != 0) {
                gShutdownCommand.clear();
                return;
            }
            UseConfirmDialog = false;
        }
    }
    if (!gKSMServer) {
        // The exit dialog carries its choice out itself; without it the
        // session is logged out (the type worked out above).
        if (number == ZORWM_EXIT && UseExitDialog) {
            RunExitDialog();
            return;
        }
        RequestExit();
        return;
    }
    gKSMServer->Shutdown(number == ZORWM_EXIT ? -1 : 0, type);
}
