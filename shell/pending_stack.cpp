#include "shell/pending_stack.h"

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
    return Docked().back().get();
}

void TrayCancelMessage(Indicator* i) {
    LogMessage("tray: cancel message of 0x%lx", i ? i->client : 0UL);
}
void TrayShowMessage(Indicator* i, long id) {
    LogMessage("tray: show message %ld of 0x%lx", id, i ? i->client : 0UL);
}
void TrayBeginMessage(Indicator* i, long timeout, long length, long id) {
    LogMessage("tray: begin message %ld of 0x%lx (%ld bytes, %ld ms)", id, i ? i->client : 0UL,
               length, timeout);
}
void TrayAppendMessageData(Indicator* i, const char* text) {
    LogMessage("tray: message data of 0x%lx: %s", i ? i->client : 0UL, text ? text : "");
}
