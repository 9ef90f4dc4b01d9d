// The session script of the icon menu: a shell script that starts the
// programs of the managed windows again at their frames' places, the most
// recently used one last. Each word of a command line is shell-quoted.
#include <unistd.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "shell/icon_menu_functions.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "zorcore/mounts.h"
#include "zorcore/paths.h"

std::string GeometryOffset(int v, int rootExtent, int frameExtent) {
    if (v >= 0) return "+" + std::to_string(v);
    const int W = rootExtent > 0 ? rootExtent : 1;
    const int r = v % W;
    const int n = 2 * W - r - frameExtent;
    return n >= 0 ? "-" + std::to_string(n) : std::to_string(n);
}

std::string MakeSessionScript() {
    std::string text = "#!/bin/sh\n";
    std::vector<Lumo*> windows;
    for (ListNode<Lumo>* n = gFocusMgr.mapped.head; n; n = n->next)
        if (n->item) windows.push_back(n->item);
    for (ListNode<Lumo>* n = gFocusMgr.unmapped.head; n; n = n->next)
        if (n->item) windows.push_back(n->item);
    const pid_t self = getpid();
    auto ownsWindow = [&](pid_t p) {
        for (Lumo* l : windows)
            if (l->pid == p) return true;
        return false;
    };
    std::vector<pid_t> written;
    const int rootW = gRootLumo ? static_cast<int>(gRootLumo->frameRect.width) : 0;
    const int rootH = gRootLumo ? static_cast<int>(gRootLumo->frameRect.height) : 0;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Lumo* l = *it;
        if (l == gRootLumo || l->pid <= 1 || l->pid == self) continue;
        // Up the chain of parents to the one below us (or below init).
        pid_t below = l->pid, top = l->pid;
        for (int depth = 0; depth < 64; ++depth) {
            const pid_t parent = getPPid(top);
            if (parent <= 1 || parent == self) break;
            below = top;
            top = parent;
        }
        const pid_t chosen = ownsWindow(top) ? top : below;
        bool seen = false;
        for (pid_t p : written) seen = seen || p == chosen;
        if (seen) continue;
        written.push_back(chosen);
        char line[16383];
        if (!getRunDir(chosen, line, sizeof line)) continue;
        const Rect& f = l->frameRect;
        text += std::string(line) + " -geometry " + std::to_string(f.width) + "x" +
                std::to_string(f.height) + GeometryOffset(f.x, rootW, static_cast<int>(f.width)) +
                GeometryOffset(f.y, rootH, static_cast<int>(f.height)) + " &\nsleep 1\n";
    }
    return text + "\n";
}
