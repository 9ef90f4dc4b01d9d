// Window functions that start programs or signal the client's process:
// run one more, stop and continue, swallow into the tray.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "functions/window_ops.h"
#include "shell/taskbar.h"
#include "wm/lumo.h"

namespace {

// The client's WM_COMMAND words, as the client set them; empty when it
// has none.
std::vector<std::string> WindowCommandWords(Lumo* l) {
    std::vector<std::string> words;
    if (!gDisplay || !l->client || l->clientLost) return words;
    char** argv = nullptr;
    int argc = 0;
    Status ok;
    {
        XErrorTrap trap;
        ok = XGetCommand(gDisplay, l->client, &argv, &argc);
    }
    if (!ok || !argv) return words;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i] || (i == 0 && !*argv[i])) break;
        words.emplace_back(argv[i]);
    }
    XFreeStringList(argv);
    return words;
}

void ToggleSoon(Lumo* l) {
    if (gLightPlatform || l->stopped || !gTimer)
        l->ToggleStopped();
    else
        gTimer->SetTimeout(1000, new Callback<Lumo>(l, &Lumo::ToggleStopped));
}

}  // namespace

void RunOneMore(Lumo* l) {
    // The words run as an argument vector: nothing in them is expanded,
    // cut or read by a shell.
    const std::vector<std::string> words = WindowCommandWords(l);
    if (words.empty()) return;
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    const pid_t pid = ExecArgv(argv.data(), nullptr, false, true);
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
