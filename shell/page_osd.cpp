#include "shell/page_osd.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/spawn.h"
#include "shell/icon.h"
#include "shell/paging.h"
#include "zorcore/messages.h"

namespace {

constexpr size_t kMaxCommand = 4096;

// Words separated by blanks; a word may be quoted with ' or " to hold
// blanks. Nothing else is interpreted: no variables, no patterns.
std::vector<std::string> SplitWords(const char* text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (const char* c = text; *c; ++c) {
        if (quote) {
            if (*c == quote)
                quote = 0;
            else
                word += *c;
            continue;
        }
        if (*c == ' ' || *c == '\t' || *c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (*c == '\'' || *c == '"')
            quote = *c;
        else
            word += *c;
    }
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace

bool BuildPageOsdCommand(const char* command, int page, OsdCommand* out) {
    if (!out || !command || !*command) return false;
    std::string line(command, strnlen(command, kMaxCommand));
    if (line.find("osd_cat") != std::string::npos) {
        static const char* const kPlaced[] = {" -p", "--pos",    " -A", "--align",
                                              " -o", "--offset", " -i", "--indent"};
        bool placed = false;
        for (const char* p : kPlaced)
            if (line.find(p) != std::string::npos) placed = true;
        if (!placed) line += " --pos=middle --align=center";
    }
    if (line.size() > kMaxCommand) line.resize(kMaxCommand);
    out->argv = SplitWords(line.c_str());
    if (out->argv.empty()) return false;
    out->input = GetZorWMMessage(92, "Desktop");
    out->input += ' ';
    out->input += std::to_string(page + 1);
    out->input += '\n';
    return true;
}

void Paging::ShowPageOsd(int page) {
    if (IsScreenLocked()) return;
    OsdCommand osd;
    if (!BuildPageOsdCommand(XOSDisplayDesktopCmd, page, &osd)) return;
    std::vector<const char*> argv;
    for (const std::string& w : osd.argv) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    // The launch waits until the program runs: what the switch sent goes to
    // the server first, so that the new page does not wait for the display.
    if (gDisplay) XFlush(gDisplay);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t pid = SpawnProgram(argv.data(), fds[0]);
    close(fds[0]);
    if (pid <= 0) {
        LogMessage("Can't start %s", osd.argv[0].c_str());
        close(fds[1]);
        return;
    }
    // One short line fits into the pipe.
    WriteAllAndClose(fds[1], osd.input.c_str(), osd.input.size());
    // The child leads a session of its own: the next switch ends its group.
    RememberChildPid(&gOsdPid, pid);
}
