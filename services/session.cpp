/*
 * Connects the window manager to a session manager and carries window records from one session to
 * the next. The constructor picks the transport, direct calls when gKSMServer exists and SMlib
 * otherwise, then settles the state file names and announces the properties. A save request writes
 * the state file, asks for phase 2 and reports the result from a later callback, with saveReported
 * limiting it to one report. Saved records are read once, and a matching window removes its
 * record.
 */
#include "services/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/variables.h"
#include "core/atomic_file.h"
#include "core/command_line.h"
#include "core/exit_hooks.h"
#include "core/launch_helpers.h"
#include "core/log.h"
#include "core/regular_file.h"
#include "services/ksm_server.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"
#include "zorcore/strings.h"

Session* gSession = nullptr;

namespace {

// The announced properties, built once per process.
struct OwnProperties {
    // The SmPropValue entries point into these strings, so the strings must not change once the
    // values are set. The object has static storage because the own server's client keeps the
    // property pointers instead of copies.
    std::string program, stateFile, id, user;
    SmPropValue clone[1], discard[3], programValue[1], restart[3], userValue[1], priority[1];
    unsigned char priorityByte = 30;
    SmProp props[6];
    SmProp* list[6];
    bool built = false;
};
OwnProperties gOwn;

void SetValue(SmPropValue* v, const std::string& s) {
    v->length = static_cast<int>(s.size());
    v->value = const_cast<char*>(s.c_str());
}

void SetValue(SmPropValue* v, const char* s) {
    v->length = static_cast<int>(std::strlen(s));
    v->value = const_cast<char*>(s);
}

void BuildOwnProperties(const char* stateFile, const char* id) {
    OwnProperties& o = gOwn;
    // Later calls keep the first state file and id; rebuilding could move the text under pointers
    // already handed out.
    if (o.built) return;
    o.built = true;
    o.program = gArgc > 0 && gArgv && gArgv[0] ? gArgv[0] : "dar-od";
    o.stateFile = stateFile ? stateFile : "";
    o.id = id ? id : "";
    const char* user = getenv("USER");
    o.user = user ? user : "";
    SetValue(&o.clone[0], o.program);
    SetValue(&o.discard[0], "/bin/rm");
    SetValue(&o.discard[1], "-f");
    SetValue(&o.discard[2], o.stateFile);
    SetValue(&o.programValue[0], o.program);
    SetValue(&o.restart[0], o.program);
    SetValue(&o.restart[1], "-clientId");
    SetValue(&o.restart[2], o.id);
    SetValue(&o.userValue[0], o.user);
    o.priority[0].length = 1;
    o.priority[0].value = &o.priorityByte;
    o.props[0] = {const_cast<char*>(SmCloneCommand), const_cast<char*>(SmLISTofARRAY8), 1, o.clone};
    o.props[1] = {const_cast<char*>(SmDiscardCommand), const_cast<char*>(SmLISTofARRAY8), 3,
                  o.discard};
    o.props[2] = {const_cast<char*>(SmProgram), const_cast<char*>(SmARRAY8), 1, o.programValue};
    o.props[3] = {const_cast<char*>(SmRestartCommand), const_cast<char*>(SmLISTofARRAY8), 3,
                  o.restart};
    o.props[4] = {const_cast<char*>(SmUserID), const_cast<char*>(SmARRAY8), 1, o.userValue};
    o.props[5] = {const_cast<char*>("_GSM_Priority"), const_cast<char*>(SmCARD8), 1, o.priority};
    for (int i = 0; i < 6; ++i) o.list[i] = &o.props[i];
}

Session* Self(SmPointer data) { return static_cast<Session*>(data); }

std::string ConfigFolder() {
    const char* dir = GetZorDir(ZOR_DIR_CONFIG);
    return dir ? dir : "";
}

}  // namespace

std::string NewestStateFile(const char* folder) {
    DIR* d = opendir(folder);
    if (!d) {
        const char* home = getenv("HOME");
        LogMessage("Session(): Can't open directory \"%s\", home '%s'", folder, home ? home : "");
        return std::string();
    }
    std::string best;
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.') continue;
        if (!fileNameExtension(name, 4)) continue;
        if (name[0] < '0' || name[0] > '9') continue;
        const char* dot = std::strrchr(name, '.');
        if (!dot || std::strcmp(dot, ".ini") != 0) continue;
        // Names compare as bytes, not as numbers: "9.ini" beats "10.ini". Ids from
        // GenerateClientId hold zero-padded seconds after the address part, so for one host the
        // later id wins.
        if (best.empty() || std::strcmp(name, best.c_str()) > 0) best = name;
    }
    closedir(d);
    return best.empty() ? best : std::string(folder) + "/" + best;
}

Session::Session(const char* previousId) {
    const char* manager = getenv("SESSION_MANAGER");
    if (!manager || !*manager) return;
    // The identifier names the state file and its discard command.
    if (previousId && !IsUsableClientId(previousId)) {
        LogMessage("Session client id '%s' is refused; a new one is used", previousId);
        previousId = nullptr;
    }
    std::string folder = ConfigFolder();
    if (gKSMServer) {
        gSession = this;
        ownClient = gKSMServer->NewClient(nullptr);
        // Register takes over the copied id and the client frees it; the session keeps a second
        // copy, since its own destructor frees clientId too.
        ownClient->Register(previousId ? strdup(previousId) : nullptr);
        clientId = strdup(ownClient->Id());
    } else {
        // The watch goes in before the connection opens, so that WatchIceConnection sees it open
        // and can record the descriptor.
        if (!IceAddConnectionWatch(WatchIceConnection, this)) return;
        watchAdded_ = true;
        if (!OpenConnection(previousId)) return;
        iceConn = SmcGetIceConnection(smcConn);
    }
    if (clientId && IsUsableClientId(clientId) && !folder.empty())
        ownStateFile = folder + "/" + clientId + ".ini";
    // The file to restore from is, in order: the one named by the given id; none for a "default"
    // login without the restore option; else the newest in the folder.
    if (previousId) {
        if (!folder.empty()) previousStateFile = folder + "/" + previousId + ".ini";
    } else if (!gRestoreOption && LoginMode && !std::strcmp(LoginMode, "default")) {
        previousStateFile.clear();
    } else if (!folder.empty()) {
        previousStateFile = NewestStateFile(folder.c_str());
    }
    // Has to follow the choice of ownStateFile, which becomes part of the discard command.
    SetProperties();
    // Over SMlib the first save waits for the manager's callback; only the own server's client
    // goes on to save at once.
    if (!gKSMServer) {
        connected = true;
        return;
    }
    // A resumed id gives both names the same file, which SaveYourself overwrites, so its records
    // must be in memory before that.
    if (!ownStateFile.empty() && ownStateFile == previousStateFile) LoadStateFile();
    SaveYourself();
    if (gKSMServer) gKSMServer->ClientRegistered(previousId);
}

bool Session::OpenConnection(const char* previousId) {
    SmcCallbacks cb{};
    cb.save_yourself.callback = SaveYourselfCB;
    cb.save_yourself.client_data = this;
    cb.die.callback = DieCB;
    cb.die.client_data = this;
    cb.save_complete.callback = SaveCompleteCB;
    cb.save_complete.client_data = this;
    cb.shutdown_cancelled.callback = ShutdownCancelledCB;
    cb.shutdown_cancelled.client_data = this;
    char error[256] = "";
    char* id = nullptr;
    // The mask has to name the callbacks filled in above. SMlib allocates the returned id, which
    // becomes clientId and is freed by the destructor.
    smcConn = SmcOpenConnection(nullptr, nullptr, 1, 0,
                                SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                    SmcShutdownCancelledProcMask,
                                &cb, const_cast<char*>(previousId), &id, sizeof error, error);
    if (!smcConn) {
        LogMessage("Session: can't connect to the session manager: %s", error);
        return false;
    }
    clientId = id;
    if (clientId && !IsUsableClientId(clientId))
        LogMessage("Session client id '%s' from the session manager names no file", clientId);
    return true;
}

Session::~Session() {
    if (connected && smcConn) Close();
    // A watch left behind would be called with a pointer to this destroyed object.
    if (watchAdded_) IceRemoveConnectionWatch(WatchIceConnection, this);
    free(clientId);
    clientId = nullptr;
    if (ownClient && gKSMServer && gKSMServer->clients.Contains(ownClient))
        ownClient->properties.Clear(false, false);
    if (gSession == this) gSession = nullptr;
}

void Session::SetProperties() {
    BuildOwnProperties(ownStateFile.c_str(), clientId);
    if (gKSMServer && ownClient) {
        // The null connection tells the client not to free the list or any replaced property,
        // which are static here.
        ownClient->SetProperties(nullptr, 6, gOwn.list);
    } else if (smcConn) {
        SmcSetProperties(smcConn, 6, gOwn.list);
    }
}

bool Session::LoadStateFile() {
    // The flag is set before reading, so a failed read is not retried; later calls report whether
    // records are still left.
    if (loaded) return !savedWindows.empty();
    loaded = true;
    if (previousStateFile.empty()) return false;
    FILE* f = OpenRegularFile(previousStateFile.c_str(), kMaxSettingsFileBytes, "session file");
    if (!f) return false;
    savedWindows = ReadStateRecords(f);
    std::fclose(f);
    return true;
}

bool Session::FindSavedWindow(const char* smClientId, const char* role, const char* resClass,
                              const char* resName, const char* title, int* x, int* y, int* width,
                              int* height, uint64_t* flags) {
    int i = MatchSavedWindow(savedWindows, smClientId, role, resClass, resName, title);
    if (i < 0) return false;
    const SavedWindow& r = savedWindows[static_cast<size_t>(i)];
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
    *flags = r.flags;
    // Using the record up lets two windows with the same identity get different records.
    savedWindows.erase(savedWindows.begin() + i);
    return true;
}

bool Session::WriteStateFile() {
    std::string folder = ConfigFolder();
    if (folder.empty() || ownStateFile.empty()) return false;
    if (MakeDirectory(folder.c_str(), nullptr, 0700) != 0) return false;
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) return false;
    int index = 0;
    // The index advances for skipped entries too: with the root second of three, the others are
    // saved as 0 and 2.
    for (ListNode<Lumo>* n = gDesktop.windows.head; n; n = n->next, ++index)
        if (n->item && n->item != gRootLumo) n->item->SaveState(index, out);
    // open_memstream guarantees text and size only after a flush or close, so this comes before
    // their use.
    std::fclose(out);
    bool ok = WriteFileAtomically(ownStateFile, std::string(text ? text : "", size), 0600);
    free(text);
    if (!ok) LogMessage("Can't write the session state file '%s'", ownStateFile.c_str());
    return ok;
}

// Starts a new save: the file is written first, then phase 2 is requested, and ReportSaveDone ends
// it from the phase 2 callback. If SMlib cannot make the request, failure is reported at once.
void Session::SaveYourself() {
    WriteStateFile();
    saveReported = false;
    if (gKSMServer && ownClient) {
        gKSMServer->Phase2Request(ownClient);
        return;
    }
    if (!smcConn) return;
    if (!SmcRequestSaveYourselfPhase2(smcConn, SaveYourselfPhase2CB, this)) {
        SmcSaveYourselfDone(smcConn, False);
        saveReported = true;
    }
}

void Session::ReportSaveDone(bool success) {
    // A cancelled shutdown can arrive after the save was already reported; the flag keeps a second
    // answer from going out.
    if (saveReported) return;
    saveReported = true;
    if (gKSMServer && ownClient)
        gKSMServer->SaveYourselfDone(ownClient, success);
    else if (smcConn)
        SmcSaveYourselfDone(smcConn, success ? True : False);
}

int Session::RequestSave() {
    if (!connected || !smcConn) return 0;
    SmcRequestSaveYourself(smcConn, SmSaveBoth, True, SmInteractStyleAny, False, True);
    return 1;
}

void Session::Close() {
    if (connected && smcConn) SmcCloseConnection(smcConn, 0, nullptr);
    smcConn = nullptr;
    iceConn = nullptr;
    iceFd = -1;
    connected = false;
}

void Session::SaveYourselfCB(SmcConn, SmPointer data, int, Bool, int, Bool) {
    if (Session* s = Self(data)) s->SaveYourself();
}

void Session::SaveYourselfPhase2CB(SmcConn, SmPointer data) {
    if (Session* s = Self(data)) s->ReportSaveDone(true);
}

void Session::ShutdownCancelledCB(SmcConn, SmPointer data) {
    SetRootCursor(kArrowCursor);
    if (Session* s = Self(data)) s->ReportSaveDone(false);
}

void Session::DieCB(SmcConn, SmPointer) { FinishWindowManager(false); }

void Session::SaveCompleteCB(SmcConn, SmPointer) {}

void Session::WatchIceConnection(IceConn conn, IcePointer data, Bool opening, IcePointer*) {
    Session* s = Self(data);
    if (!s) return;
    int fd = IceConnectionNumber(conn);
    if (opening) {
        // The first connection to open is taken as the session's; -1 means none and returns when
        // that descriptor closes. Close-on-exec keeps started programs from inheriting it.
        if (s->iceFd < 0) s->iceFd = fd;
        if (s->iceFd >= 0) fcntl(s->iceFd, F_SETFD, FD_CLOEXEC);
    } else if (fd == s->iceFd) {
        s->iceFd = -1;
    } else if (s->iceFd >= 0) {
        fcntl(s->iceFd, F_SETFD, FD_CLOEXEC);
    }
}
