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
#include "functions/function_numbers.h"
#include "functions/window_ops.h"
#include "shell/taskbar.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zordbus.h"

namespace {

const char kWinPropsService[] = "local.zor.WindowProperties";
const char kWinPropsEditorService[] = "local.zor.WindowPropertiesEditor";
const char kWinPropsProgram[] = "/usr/bin/zov-ivuze-zeduzere";

// The root window can be in the list too and is not counted.
int CountClientWindows() {
    int n = 0;
    for (ListNode<Lumo>* node = gDesktop.windows.head; node && node->item; node = node->next)
        if (node->item != gRootLumo) ++n;
    return n;
}

// The class comes first, then the instance name, then the title. Adding, deleting and editing all
// use this key, so a changed order would miss rules stored earlier. The pointer belongs to the
// window; null means it has no usable name.
const char* RuleKey(const Lumo* l) {
    if (l->res_class && *l->res_class) return l->res_class;
    if (l->res_name && *l->res_name) return l->res_name;
    if (l->name && *l->name) return l->name;
    return nullptr;
}

// ExecCommand takes one command line, and the argument comes from window properties that may hold
// blanks or shell characters, so each word is quoted on its own.
void StartEditor(const char* option, const std::string& argument) {
    const std::string line = ShellQuoteWord(kWinPropsProgram) + " " + ShellQuoteWord(option) + " " +
                             ShellQuoteWord(argument.c_str());
    const pid_t pid = ExecCommand(line.c_str(), nullptr, false, true);
    if (pid > 0) gLastLaunchPid = pid;
}

// One change of the rules through the window-properties service: addRef,
// then the change, then release, each sent when the one before answered.
struct RuleChange {
    uint32_t number;
    // Copies, because the answers arrive later, when the window and its strings may be gone.
    std::string key, text;
    int step = 0;  // 0 addRef, 1 the change, 2 release
    bool done = false;
};

void OnServiceReply(int rc, DBusMessage*, void* data);

// The argument list is variadic and ends at DBUS_TYPE_INVALID, so each argument count needs its
// own call. D-Bus takes strings by the address of the pointer, hence &first and &second. The
// record travels along as the callback's data.
void CallService(RuleChange* c, const char* method, const char* first, const char* second) {
    if (second)
        liblazy_dbus_session_send_method_call_async(
            kWinPropsService, "/Apprc", "local.Apprc", method, 2000, OnServiceReply, c,
            DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING, &second, DBUS_TYPE_INVALID);
    else if (first)
        liblazy_dbus_session_send_method_call_async(kWinPropsService, "/Apprc", "local.Apprc",
                                                    method, 2000, OnServiceReply, c,
                                                    DBUS_TYPE_STRING, &first, DBUS_TYPE_INVALID);
    else
        liblazy_dbus_session_send_method_call_async(kWinPropsService, "/Apprc", "local.Apprc",
                                                    method, 2000, OnServiceReply, c,
                                                    DBUS_TYPE_INVALID);
}

void ForgetAttributes(const char* key);

// The end of the change: without the service the editor program does it.
void FinishRuleChange(RuleChange* c) {
    ClearBusyState();
    // done stays false when addRef failed as well as when the change itself failed; both lead to
    // the editor program.
    if (!c->done) {
        if (gHaveWinPropsAdmin) {
            LogMessage("Failed dbus call to %s, normal fork/exec will be done",
                       kWinPropsEditorService);
            if (c->number == ZORWM_WINPROP_ADD)
                StartEditor("--add", c->key + " " + c->text);
            else
                StartEditor("--delete", c->key);
        } else {
            LogMessage("zov-ivuze-zeduzere not found.");
        }
    }
    // Must come before the delete, since the key lives in the record.
    if (c->number == ZORWM_WINPROP_DEL) ForgetAttributes(c->key.c_str());
    delete c;
}

void OnServiceReply(int rc, DBusMessage*, void* data) {
    auto* c = static_cast<RuleChange*>(data);
    const bool ok = rc == 0;
    // step is the call now answered and moves on at once. In a full run, answer 0 sends the
    // change, answer 1 records its result and sends the release, answer 2 finishes. A failed
    // addRef skips straight to the finish, as there is nothing to release.
    switch (c->step++) {
        case 0:
            if (!ok) break;
            if (c->number == ZORWM_WINPROP_ADD)
                CallService(c, "setWindowProperties", c->key.c_str(), c->text.c_str());
            else
                CallService(c, "removeWindowProperties", c->key.c_str(), nullptr);
            return;
        case 1:
            c->done = ok;
            // Sent even after a failed change, to balance the addRef. Its own result has no
            // influence on done.
            CallService(c, "release", nullptr, nullptr);
            return;
        default:
            break;
    }
    FinishRuleChange(c);
}

// The running attributes of the key go at once; the service's change of
// apprc must not reload them within the next second.
void ForgetAttributes(const char* key) {
    if (!gAppAttrHash) return;
    // Remove hands over the record, which owns its two image names; they are freed with it.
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
    // Neighbours swap their items while the nodes stay in place. At either end the window wraps
    // round: in A B C, moving B to the front gives B A C, moving A gives B C A, and moving C the
    // other way gives C A B.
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
    // Editing needs the user, so it goes straight to the editor program and not through the
    // service.
    if (number == ZORWM_WINPROP_EDIT) {
        if (gHaveWinPropsAdmin)
            StartEditor("--edit", key);
        else
            LogMessage("zov-ivuze-zeduzere not found.");
        return;
    }
    // Stays null for a deletion, which needs only the key. Otherwise it is an array this function
    // must free, on the early return too.
    char* text = nullptr;
    if (number == ZORWM_WINPROP_ADD) {
        text = l->GetWinPropString();
        if (!text || !*text) {
            delete[] text;
            return;
        }
    }
    // The service's answers are not waited for: each continues the change.
    auto* change = new RuleChange{number, key, text ? text : ""};
    delete[] text;
    // The busy cursor stays until FinishRuleChange clears it after the last answer.
    SetRootCursor(kBusyCursor);
    // From here on the record belongs to the chain of answers, which deletes it at the end.
    CallService(change, "addRef", nullptr, nullptr);
}
