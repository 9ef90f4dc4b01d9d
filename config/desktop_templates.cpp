#include "config/desktop_templates.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "config/named_menus.h"
#include "config/recreate_menus.h"
#include "core/callback.h"
#include "core/child_reaper.h"
#include "core/fd_watch.h"
#include "core/function_numbers.h"
#include "core/log.h"
#include "core/shell_word.h"
#include "core/timer.h"
#include "functions/program_spawn.h"
#include "shell/menu.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"

namespace {

// A listing that takes longer is cut; what it listed so far is kept.
constexpr uint64_t kListingTimeoutMs = 3000;
constexpr size_t kMaxLine = 8190;
// A lister that floods its output is ended there.
constexpr size_t kMaxTemplates = 500;
constexpr size_t kMaxOutput = 1 << 20;
// A menu open when the answer comes is rebuilt once it is closed.
constexpr uint64_t kRebuildRetryMs = 250;

struct Listing {
    int fd = -1;
    pid_t pid = 0;  // a remembered slot: 0 once the reaper collected it
    std::vector<std::string> paths;
    std::string line;
    size_t bytes = 0;
};
Listing gListing;

void OnListingTimeout();

// Starts the template lister with its output on a pipe; -1 when it cannot.
int StartLister(pid_t* pid) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const char* argv[] = {"rid-ivod", "--list-templates", nullptr};
    *pid = SpawnProgram(argv, -1, fds[1]);
    close(fds[1]);
    if (*pid < 0) {
        close(fds[0]);
        return -1;
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    return fds[0];
}

// One menu item for a template entry; the folder and template path go into
// the command as one shell word each.
MenuItem* NewTemplateItem(const char* path, const char* desktopDir) {
    ZorDesktopEntry entry(path);
    if (!entry.load() || !entry.isValid()) return nullptr;
    std::string exec =
        "rid-ivod --creationDir " + ShellQuoteWord(desktopDir) + " -T " + ShellQuoteWord(path);
    auto* item = new MenuItem{};
    InitMenuItem(item);
    item->name = DupMenuText(entry.getName());
    item->icon = DupMenuText(entry.getIcon());
    item->iconContext = DupMenuText("MimeTypes");
    item->exec = DupMenuText(exec.c_str());
    item->workDir = DupMenuText(desktopDir);
    item->function = kMenuItemCommand;
    return item;
}

// Links the items of the listed paths after the separator.
int InsertTemplates(const std::vector<std::string>& paths, MenuItem* separator) {
    const char* dir = GetZorDir(ZOR_DIR_DESKTOP);
    const char* desktopDir = dir ? dir : "";
    MenuItem* last = separator;
    int added = 0;
    for (const std::string& path : paths) {
        MenuItem* item = NewTemplateItem(path.c_str(), desktopDir);
        if (!item) continue;
        item->next = last->next;
        last->next = item;
        last = item;
        ++added;
    }
    return added;
}

void RebuildDesktopMenu() {
    if (IsAnyMenuMapped()) {
        if (gTimer) gTimer->SetTimeout(kRebuildRetryMs, new GlobalCallback(RebuildDesktopMenu));
        return;
    }
    RecreateDesktopMenu();
}

// Ends the listing: the pipe is closed, the lister (when asked) ended and
// left to the reaper.
std::vector<std::string> EndListing(bool endLister) {
    if (gListing.fd >= 0) {
        UnwatchReadable(gListing.fd);
        close(gListing.fd);
    }
    gListing.fd = -1;
    if (gTimer) gTimer->ResetTimeout(new GlobalCallback(OnListingTimeout));
    if (endLister)
        SignalRememberedChild(&gListing.pid, SIGTERM, false);
    else
        ForgetChildPid(&gListing.pid);
    std::vector<std::string> paths;
    paths.swap(gListing.paths);
    gListing.line.clear();
    gListing.bytes = 0;
    return paths;
}

void FinishListing(bool endLister) {
    std::vector<std::string> paths = EndListing(endLister);
    MenuItem* separator = FindTemplateSeparator(gDesktopMenuItems);
    if (!separator || paths.empty()) return;
    if (InsertTemplates(paths, separator) > 0) RebuildDesktopMenu();
}

void OnListingTimeout() {
    if (gListing.fd < 0) return;
    LogMessage("rid-ivod --list-templates 3sec TIMEOUT expired!");
    FinishListing(true);
}

// Takes one complete line; false when the listing is over its bound.
bool TakeLine() {
    if (gListing.paths.size() >= kMaxTemplates) return false;
    gListing.paths.push_back(gListing.line);
    gListing.line.clear();
    return true;
}

void OnListerOutput(int fd, void*) {
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) break;
        gListing.bytes += static_cast<size_t>(n);
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                // A longer line is cut; its rest is dropped up to the newline.
                if (gListing.line.size() < kMaxLine) gListing.line.push_back(buf[i]);
                continue;
            }
            if (!TakeLine()) gListing.bytes = kMaxOutput + 1;
        }
        if (gListing.bytes > kMaxOutput) {
            LogMessage("rid-ivod --list-templates: too much output, the rest is ignored");
            FinishListing(true);
            return;
        }
    }
    // The end of the output: a last line without its newline counts too.
    if (!gListing.line.empty()) TakeLine();
    FinishListing(false);
}

}  // namespace

MenuItem* FindTemplateSeparator(MenuItem* list) {
    for (MenuItem* m = list; m; m = m->next) {
        if (m->function != kMenuItemSubmenu || !m->iconContext ||
            std::strcmp(m->iconContext, "Marker!"))
            continue;
        for (MenuItem* c = m->children; c; c = c->next)
            if (c->function == ZORWM_SEPARATOR) return c;
    }
    return nullptr;
}

bool StartDesktopTemplates() {
    CancelDesktopTemplates();
    pid_t pid = -1;
    int fd = StartLister(&pid);
    if (fd < 0) return false;
    if (!WatchReadable(fd, OnListerOutput, nullptr)) {
        LogMessage("rid-ivod --list-templates: its output cannot be watched");
        close(fd);
        if (pid > 1) kill(pid, SIGTERM);
        return false;
    }
    gListing.fd = fd;
    RememberChildPid(&gListing.pid, pid);
    if (gTimer) gTimer->SetTimeout(kListingTimeoutMs, new GlobalCallback(OnListingTimeout));
    return true;
}

void CancelDesktopTemplates() {
    if (gListing.fd >= 0) EndListing(true);
}

bool DesktopTemplatesPending() { return gListing.fd >= 0; }
