// Window functions on the task-button order and on the window-property
// rules of the window's application.
#include <dbus/dbus.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "config/app_attributes.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/shell_word.h"
#include "wm/window_query.h"
#include "functions/function_numbers.h"
#include "functions/window_ops.h"
#include "shell/taskbar.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "zordbus.h"

namespace {

const char kWinPropsService[] = "local.zor.WindowProperties";
const char kWinPropsEditorService[] = "local.zor.WindowPropertiesEditor";
const char kWinPropsProgram[] = "/usr/bin/zov-ivuze-zeduzere";

int CountClientWindows() {
    int n = 0;
    for (ListNode<Lumo>* node = gDesktop.windows.head; node && node->item; node = node->next)
        if (node->item != gRootLumo) ++n;
    return n;
}

const char* RuleKey(const Lumo* l) {
    if (l->res_class && *l->res_class) return l->res_class;
    if (l->res_name && *l->res_name) return l->res_name;
    if (l->name && *l->name) return l->name;
    return nullptr;
}

void StartEditor(const char* option, const std::string& argument) {
    const std::string line = ShellQuoteWord(kWinPropsProgram) + " " + ShellQuoteWord(option) + " " +
                             ShellQuoteWord(argument.c_str());
    const pid_t pid = ExecCommand(line.c_str(), nullptr, false, true);
    if (pid > 0) gLastLaunchPid = pid;
}

bool CallService(const char* method, const char* first, const char* second) {
    DBusMessage* reply = nullptr;
    int rc;
    if (second)
        rc = liblazy_dbus_session_send_method_call(kWinPropsService, "/Apprc", "local.Apprc",
                                                   method, &reply, 2000, DBUS_TYPE_STRING, &first,
                                                   DBUS_TYPE_STRING, &second, DBUS_TYPE_INVALID);
    else if (first)
        rc = liblazy_dbus_session_send_method_call(kWinPropsService, "/Apprc", "local.Apprc",
                                                   method, &reply, 2000, DBUS_TYPE_STRING, &first,
                                                   DBUS_TYPE_INVALID);
    else
        rc = liblazy_dbus_session_send_method_call(kWinPropsService, "/Apprc", "local.Apprc",
                                                   method, &reply, 2000, DBUS_TYPE_INVALID);
    if (reply) dbus_message_unref(reply);
    return rc == 0;
}

// The running attributes of the key go at once; the service's change of
// apprc must not reload them within the next second.
void ForgetAttributes(const char* key) {
    if (!gAppAttrHash) return;
    if (AppAttributes* rec = gAppAttrHash->Remove(key)) {
        delete[] rec->smallImageName;
        delete[] rec->largeImageName;
        delete rec;
    }
}

}  // namespace

void MoveTaskButton(Lumo* l, bool towardsFront) {
    if (!UseTaskbar || !gTaskbar || l == gRootLumo || !l->taskbarButton) return;
    if (CountClientWindows() < 2) return;
    List<Lumo>& list = gDesktop.windows;
    ListNode<Lumo>* node = list.head;
    while (node && node->item != l) node = node->next;
    if (!node) return;
    if (towardsFront) {
        if (node->prev) {
            node->item = node->prev->item;
            node->prev->item = l;
        } else {
            list.Unlink(node);
            list.InsertTail(l);
        }
    } else {
        if (node->next) {
            node->item = node->next->item;
            node->next->item = l;
        } else {
            list.Unlink(node);
            list.InsertHead(l);
        }
    }
    gTaskbar->ArrangeButtons(true, false, false);
}

void WindowPropertyRule(uint32_t number, Lumo* l) {
    const char* key = RuleKey(l);
    if (!key) return;
    if (number == ZORWM_WINPROP_EDIT) {
        if (gHaveWinPropsAdmin)
            StartEditor("--edit", key);
        else
            LogMessage("zov-ivuze-zeduzere not found.");
        return;
    }
    char* text = nullptr;
    if (number == ZORWM_WINPROP_ADD) {
        text = l->GetWinPropString();
        if (!text || !*text) {
            delete[] text;
            return;
        }
    }
    SetRootCursor(kBusyCursor);
    bool done = false;
    if (CallService("addRef", nullptr, nullptr)) {
        done = number == ZORWM_WINPROP_ADD ? CallService("setWindowProperties", key, text)
                                           : CallService("removeWindowProperties", key, nullptr);
        CallService("release", nullptr, nullptr);
    }
    ClearBusyState();
    if (!done) {
        if (gHaveWinPropsAdmin) {
            LogMessage("Failed dbus call to %s, normal fork/exec will be done",
                       kWinPropsEditorService);
            if (number == ZORWM_WINPROP_ADD)
                StartEditor("--add", std::string(key) + " " + text);
            else
                StartEditor("--delete", key);
        } else {
            LogMessage("zov-ivuze-zeduzere not found.");
        }
    }
    if (number == ZORWM_WINPROP_DEL) ForgetAttributes(key);
    delete[] text;
}
