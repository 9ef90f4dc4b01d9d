#include "config/desktop_templates.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/shell_word.h"
#include "functions/function_numbers.h"
#include "functions/program_spawn.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"

namespace {

// The menu is built while the main loop waits: a lister slower than this
// is given up, so that clients are answered meanwhile.
constexpr int kListingTimeoutMs = 250;
constexpr size_t kMaxLine = 8190;

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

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

bool AppendTemplate(const char* path, const char* desktopDir, MenuItem** last) {
    MenuItem* item = NewTemplateItem(path, desktopDir);
    if (!item) return false;
    item->next = (*last)->next;
    (*last)->next = item;
    *last = item;
    return true;
}

}  // namespace

int InsertDesktopTemplates(MenuItem* separator) {
    pid_t pid = -1;
    int fd = StartLister(&pid);
    if (fd < 0) return 0;
    const char* dir = GetZorDir(ZOR_DIR_DESKTOP);
    const char* desktopDir = dir ? dir : "";
    MenuItem* last = separator;
    int added = 0;
    std::string pending;
    int64_t deadline = NowMs() + kListingTimeoutMs;
    bool timedOut = false;
    for (;;) {
        int64_t left = deadline - NowMs();
        pollfd p{fd, POLLIN, 0};
        int r = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            timedOut = true;
            break;
        }
        if (r < 0) break;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                // A longer line is cut; its rest is dropped up to the newline.
                if (pending.size() < kMaxLine) pending.push_back(buf[i]);
                continue;
            }
            if (AppendTemplate(pending.c_str(), desktopDir, &last)) ++added;
            pending.clear();
        }
    }
    if (!timedOut && !pending.empty() && AppendTemplate(pending.c_str(), desktopDir, &last))
        ++added;
    close(fd);
    // The lister is not waited for: the child reaper collects it. It has
    // not been reaped yet (the reaper runs in the main loop), so the pid is
    // still ours to signal.
    if (timedOut) {
        LogMessage("rid-ivod --list-templates %dms TIMEOUT expired!", kListingTimeoutMs);
        if (pid > 1) kill(pid, SIGTERM);
    }
    return added;
}
