#include "core/launch_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/exec_command.h"
#include "core/globals.h"
#include "core/list.h"
#include "core/log.h"
#include "zorcore/dirs.h"

namespace {

struct Script {
    std::string path;
    pid_t pid;  // 0 while no child has it
};

List<Script> gScripts;
int gScriptCounter = 0;
constexpr int kCycle = 10;  // the numbers cycle through 0 to 9
constexpr int kMaxScripts = 1000;

Script* FindByPath(const char* path) {
    ListIterator<Script> it(gScripts);
    while (Script* s = it.Next())
        if (s->path == path) return s;
    return nullptr;
}

// The display name as part of a file name.
std::string DisplayPart() {
    std::string d = gDisplayName ? gDisplayName : "";
    for (char& c : d)
        if (c == '/') c = '_';
    return d;
}

std::string ScriptPath(int number) {
    const char* run = GetZorDir(ZOR_DIR_RUN);
    char buf[4096];
    std::snprintf(buf, sizeof buf, "%s/zor-%s-%s-tmp%d.sh", run ? run : "/tmp",
                  gUserName ? gUserName : "user", DisplayPart().c_str(), number);
    return buf;
}

bool WriteAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteLaunchScript(const char* command, char* path, size_t size) {
    if (!GetZorDir(ZOR_DIR_RUN)) return false;
    for (int attempt = 0; attempt < kMaxScripts; ++attempt) {
        // Numbers 1..9, 0 first; once all ten are held by running chains,
        // numbers above 9 are taken.
        int number = attempt < kCycle ? (gScriptCounter + 1 + attempt) % kCycle : attempt;
        std::string p = ScriptPath(number);
        if (FindByPath(p.c_str())) continue;  // a running chain still uses it
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd < 0 && errno == EEXIST) {
            // Left over by an earlier process: not ours to run, remove it.
            unlink(p.c_str());
            fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        }
        if (fd < 0) {
            if (errno == EEXIST) continue;
            std::snprintf(path, size, "%s", p.c_str());
            return false;
        }
        if (attempt < kCycle) gScriptCounter = number;
        std::snprintf(path, size, "%s", p.c_str());
        bool ok = WriteAll(fd, "#!/bin/sh\n\n", 11) &&
                  WriteAll(fd, command, std::strlen(command)) && WriteAll(fd, "\n", 1);
        // The mode of a new file is cut by the umask; the script must run.
        ok = fchmod(fd, 0700) == 0 && ok;
        ok = close(fd) == 0 && ok;
        if (!ok) {
            unlink(p.c_str());
            return false;
        }
        gScripts.InsertTail(new Script{p, 0});
        return true;
    }
    path[0] = '\0';
    return false;
}

void AssignLaunchScript(const char* path, pid_t pid) {
    if (Script* s = FindByPath(path)) s->pid = pid;
}

static void Drop(Script* s) {
    unlink(s->path.c_str());
    gScripts.Remove(s);
    delete s;
}

void ReleaseLaunchScript(pid_t pid) {
    ListIterator<Script> it(gScripts);
    while (Script* s = it.Next()) {
        if (s->pid == pid) {
            Drop(s);
            return;
        }
    }
}

void DiscardLaunchScript(const char* path) {
    if (Script* s = FindByPath(path)) Drop(s);
}

void RemoveLaunchScripts() {
    // At exit the launcher lets go of its children as well.
    ForgetLaunchedChildren();
    while (gScripts.head) Drop(gScripts.head->item);
    for (int i = 0; i < kCycle; ++i) unlink(ScriptPath(i).c_str());
}
