// Window functions that start programs or signal the client's process:
// run one more, stop and continue, swallow into the tray.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/shell_word.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "functions/window_ops.h"
#include "shell/taskbar.h"
#include "wm/lumo.h"

namespace {

constexpr size_t kMaxCommandLength = 4095;

// The client's WM_COMMAND as one command line whose words the shell gives
// back exactly as the client set them: nothing in them is interpreted.
std::string QuotedWindowCommand(Lumo* l) {
    std::string line;
    if (!gDisplay || !l->client || l->clientLost) return line;
    char** argv = nullptr;
    int argc = 0;
    Status ok;
    {
        XErrorTrap trap;
        ok = XGetCommand(gDisplay, l->client, &argv, &argc);
    }
    if (!ok || !argv) return line;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i] || (i == 0 && !*argv[i])) break;
        std::string word = ShellQuoteWord(argv[i]);
        if (line.size() + word.size() + 1 > kMaxCommandLength) break;
        if (!line.empty()) line += ' ';
        line += word;
    }
    XFreeStringList(argv);
    return line;
}

void ToggleSoon(Lumo* l) {
    if (gLightPlatform || l->stopped || !gTimer)
        l->ToggleStopped();
    else
        gTimer->SetTimeout(1000, new Callback<Lumo>(l, &Lumo::ToggleStopped));
}

}  // namespace

void RunOneMore(Lumo* l) {
    const std::string line = QuotedWindowCommand(l);
    if (line.empty()) return;
    const pid_t pid = ExecCommand(line.c_str(), nullptr, false, true);
    if (pid > 0) gLastLaunchPid = pid;
}

void StopOrContinue(Lumo* l) {
    Lumo* w = l->transientOwner && l->transientOwner != gRootLumo ? l->transientOwner : l;
    for (ListNode<Lumo>* n = w->transients.head; n && n->item; n = n->next)
        if (n->item != w) ToggleSoon(n->item);
    ToggleSoon(w);
}

void SwallowWindow(Lumo* l) {
    if (!UseTaskbar || !gTaskbar || l->HasFlag(WF_TRANSIENT) || (l->state & WS_MINIMIZED)) return;
    char line[64];
    std::snprintf(line, sizeof line, "zor-kdocker -t -w %lu",
                  static_cast<unsigned long>(l->client));
    const pid_t pid = ExecCommand(line, nullptr, false, true);
    if (pid > 0) gLastLaunchPid = pid;
}
