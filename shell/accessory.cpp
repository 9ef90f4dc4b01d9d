// The window manager's side of the accessories: the record and its child.
#include "shell/accessory.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/rc_shell_sections.h"
#include "core/child_reaper.h"
#include "core/log.h"
#include "wm/desktop.h"

namespace {

char* Copy(const char* text) { return text ? strdup(text) : nullptr; }

}  // namespace

Accessory::Accessory(const char* f, const char* c, const char* p, const char* modeText)
    : file(Copy(f)), context(Copy(c)), position(Copy(p)) {
    const char* m = modeText ? modeText : "";
    if (std::strcmp(m, "Background") == 0) {
        mode = kBackground;
    } else if (std::strcmp(m, "OnTop") == 0) {
        mode = kOnTop;
    } else if (std::strcmp(m, "Application") == 0) {
        mode = kApplication;
    } else {
        LogMessage("invalid accessory mode: %s", m);
        mode = kBackground;
    }
}

Accessory::~Accessory() {
    ForgetChildPid(&pid);
    std::free(file);
    std::free(context);
    std::free(position);
}

void Accessory::Start() {
    if (pid > 0) return;
    // Nothing buffered may be written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) RunChild();
    if (child < 0) {
        LogMessage("Can't fork process");
        return;
    }
    // The child leads a group of its own (it says so itself too): the
    // signal of Kill reaches it and nothing else.
    setpgid(child, child);
    RememberChildPid(&pid, child);
}

void Accessory::Kill() { SignalRememberedChild(&pid, SIGTERM, true); }

void KillAccessories() {
    for (ListNode<Accessory>* n = gDesktop.accessories.head; n && n->item; n = n->next)
        n->item->Kill();
}

void EndAccessories() {
    KillAccessories();
    gDesktop.accessories.Clear(true, false);
}

Accessory* NewAccessory(const char* image, const char* imageContext, const char* position,
                        const char* mode) {
    return new Accessory(image, imageContext, position, mode);
}

// The rc file's accessories go to the desktop's list.
static ListNode<Accessory>* MakeRcAccessory(const char* image, const char* imageContext,
                                            const char* position, const char* mode) {
    return gDesktop.accessories.InsertTail(NewAccessory(image, imageContext, position, mode));
}
static const bool kMakesRcAccessories = (gRcAccessoryMaker = MakeRcAccessory, true);
