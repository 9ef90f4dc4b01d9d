// MIT-MAGIC-COOKIE-1 entries for the server's listeners, installed in
// libICE and in the user's ICE authority file through iceauth.
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/spawn.h"
#include "services/ksm_server.h"

namespace {

const char kAuthName[] = "MIT-MAGIC-COOKIE-1";
const int kCookieLength = 16;

std::vector<IceAuthDataEntry> gAuthEntries;
std::string gAddFile, gRemoveFile;

// A file of its own in the folder, made exclusively; its descriptor.
int MakeAuthFile(const std::string& folder, std::string* path) {
    std::string tmpl = folder + "/.xsmXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd >= 0) *path = name.data();
    return fd;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

// The iceauth that installs the entries, until its end is collected.
pid_t gIceAuthPid = 0;

void WaitForIceAuth(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// iceauth has read the entries: their file goes.
void IceAuthEnded() {
    if (gAddFile.empty()) return;
    unlink(gAddFile.c_str());
    gAddFile.clear();
}

// The entries exist once iceauth has ended: every program dar-od starts
// during the start waits for that first, so that a client of the session
// finds them; the start itself waits before its loops run.
void FinishIceAuth() {
    const pid_t pid = gIceAuthPid;
    if (pid <= 0) return;
    gIceAuthPid = 0;
    UnwatchChild(pid);
    // What was drawn reaches the server before the wait.
    if (gDisplay) XFlush(gDisplay);
    WaitForIceAuth(pid);
    IceAuthEnded();
}

// iceauth reads the file; its exit status is not used. With wait false it
// runs beside the start (until the next program dar-od starts).
pid_t RunIceAuthSource(const std::string& file, bool wait) {
    const char* argv[] = {"iceauth", "source", file.c_str(), nullptr};
    pid_t pid = SpawnProgram(argv);
    if (pid <= 0) {
        LogMessage("SMServer: cannot run iceauth");
        return 0;
    }
    if (wait) WaitForIceAuth(pid);
    return wait ? 0 : pid;
}

void FreeEntries() {
    for (IceAuthDataEntry& e : gAuthEntries) {
        free(e.protocol_name);
        free(e.network_id);
        free(e.auth_name);
        free(e.auth_data);
    }
    gAuthEntries.clear();
}

}  // namespace

std::string IceAuthAddLine(const char* protocol, const char* networkId, const char* authName,
                           const unsigned char* cookie, int length) {
    std::string line = std::string("add ") + protocol + " \"\" " + networkId + " " + authName + " ";
    char hex[3];
    for (int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", cookie[i]);
        line += hex;
    }
    return line + "\n";
}

std::string IceAuthRemoveLine(const char* protocol, const char* networkId, const char* authName) {
    char line[2048];
    std::snprintf(line, sizeof line, "remove protoname=%s protodata=\"\" netid=%s authname=%s\n",
                  protocol, networkId, authName);
    return line;
}

bool SetupAuthentication(int count, IceListenObj* listenObjs) {
    mode_t oldMask = umask(077);
    const char* folder = getenv("SM_SAVE_DIR");
    if (!folder || !*folder) folder = getenv("HOME");
    if (!folder || !*folder) folder = ".";
    int addFd = MakeAuthFile(folder, &gAddFile);
    int removeFd = addFd >= 0 ? MakeAuthFile(folder, &gRemoveFile) : -1;
    bool ok = addFd >= 0 && removeFd >= 0;
    std::string addText, removeText;
    for (int i = 0; ok && i < count; ++i) {
        char* id = IceGetListenConnectionString(listenObjs[i]);
        if (!id) {
            ok = false;
            break;
        }
        IceAuthDataEntry pair[2];
        for (int k = 0; k < 2; ++k) {
            const char* protocol = k == 0 ? "ICE" : "XSMP";
            char* cookie = IceGenerateMagicCookie(kCookieLength);
            IceAuthDataEntry e{};
            e.protocol_name = strdup(protocol);
            e.network_id = strdup(id);
            e.auth_name = strdup(kAuthName);
            e.auth_data_length = kCookieLength;
            e.auth_data = cookie;
            if (!cookie || !e.protocol_name || !e.network_id || !e.auth_name) ok = false;
            gAuthEntries.push_back(e);
            pair[k] = e;
            if (!ok) break;
            addText += IceAuthAddLine(protocol, id, kAuthName,
                                      reinterpret_cast<unsigned char*>(cookie), kCookieLength);
            removeText += IceAuthRemoveLine(protocol, id, kAuthName);
        }
        free(id);
        if (!ok) break;
        IceSetPaAuthData(2, pair);
        IceSetHostBasedAuthProc(listenObjs[i], [](char*) -> Bool { return False; });
    }
    if (ok) ok = WriteAll(addFd, addText) && WriteAll(removeFd, removeText);
    if (addFd >= 0 && close(addFd) != 0) ok = false;
    if (removeFd >= 0 && close(removeFd) != 0) ok = false;
    umask(oldMask);
    if (!ok) {
        if (!gAddFile.empty()) unlink(gAddFile.c_str());
        if (!gRemoveFile.empty()) unlink(gRemoveFile.c_str());
        gAddFile.clear();
        gRemoveFile.clear();
        FreeEntries();
        return false;
    }
    // The file goes once iceauth has read it (when its end is collected).
    FinishIceAuth();
    gIceAuthPid = RunIceAuthSource(gAddFile, false);
    if (gIceAuthPid <= 0) {
        IceAuthEnded();
        return true;
    }
    auto ended = [](pid_t, int, void*) {
        gIceAuthPid = 0;
        IceAuthEnded();
    };
    WatchChild(gIceAuthPid, ended, nullptr);
    gBeforeSpawn = FinishIceAuth;
    return true;
}

void FinishAuthentication() { FinishIceAuth(); }

void RemoveAuthentication() {
    FinishIceAuth();
    FreeEntries();
    if (gRemoveFile.empty()) return;
    RunIceAuthSource(gRemoveFile, true);
    unlink(gRemoveFile.c_str());
    gRemoveFile.clear();
}
