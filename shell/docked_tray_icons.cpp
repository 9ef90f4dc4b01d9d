/*
 * Owns the indicators of docked windows in a list that only grows, searched by client window.
 */
#include "shell/docked_tray_icons.h"

#include <memory>
#include <vector>

#include "core/log.h"
#include "shell/taskbar_button.h"

namespace {
std::vector<std::unique_ptr<Indicator>>& Docked() {
    static std::vector<std::unique_ptr<Indicator>> docked;
    return docked;
}
}  // namespace

Indicator* FindExternalTrayIcon(Window w) {
    for (auto& i : Docked())
        if (i->client == w) return i.get();
    return nullptr;
}

Indicator* DockExternalTrayIcon(Window w, pid_t pid) {
    auto indicator = std::make_unique<Indicator>();
    indicator->Dock(w, pid);
    LogMessage("tray: external(xembedded) icon 0x%lx docked (pid %d)", w, static_cast<int>(pid));
    Docked().push_back(std::move(indicator));
    // The indicator lives on the heap, so this pointer stays valid when the vector grows and moves
    // its elements.
    return Docked().back().get();
}
