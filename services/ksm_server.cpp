// The session-manager server: start and end, listening, accepting and
// serving ICE connections, the client records and libSM's callbacks.
#include "services/ksm_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/callback.h"
#include "core/env_vars.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "zorcore/dirs.h"

// Declared by hand with C linkage so that it links to libICE's own function; Listen uses it to
// switch transports off.
extern "C" int _IceTransNoListen(const char* protocol);

KSMServer* gKSMServer = nullptr;

namespace {

// How long a peer may take to finish its connection setup.
constexpr uint64_t kSetupLimitMs = 30000;

// The steady clock keeps the setup limit right when the system time is changed.
uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

int gListenCount = 0;
// Owned here from Listen until UndoStart or CleanUp frees it; the listener records point to its
// elements.
IceListenObj* gListenObjs = nullptr;
bool gProtocolRegistered = false;

// False admits no host by its name alone, so a client has to authenticate.
Bool RefuseHostBased(char*) { return False; }

// Without this flag, the programs started later would inherit the session sockets.
void SetCloseOnExec(int fd) {
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

SessionClient* ClientOf(SmPointer data) { return static_cast<SessionClient*>(data); }

// libSM's callbacks; each carries the client record.
Status OnRegisterClient(SmsConn, SmPointer data, char* previousId) {
    ClientOf(data)->Register(previousId);
    // Nonzero tells libSM that the previous id is accepted; zero would report it to the client as
    // bad.
    return 1;
}
void OnInteractRequest(SmsConn, SmPointer data, int) {
    // The server pointer is cleared during destruction, and a message arriving then is dropped.
    if (gKSMServer) gKSMServer->InteractRequest(ClientOf(data));
}
void OnInteractDone(SmsConn, SmPointer data, Bool cancel) {
    if (gKSMServer) gKSMServer->InteractDone(ClientOf(data), cancel != 0);
}
void OnSaveYourselfRequest(SmsConn, SmPointer data, int saveType, Bool shutdown, int interactStyle,
                           Bool fast, Bool global) {
    if (gKSMServer)
        gKSMServer->SaveYourselfRequest(ClientOf(data), saveType, shutdown != 0, interactStyle,
                                        fast != 0, global != 0);
}
void OnPhase2Request(SmsConn, SmPointer data) {
    if (gKSMServer) gKSMServer->Phase2Request(ClientOf(data));
}
void OnSaveYourselfDone(SmsConn, SmPointer data, Bool success) {
    if (gKSMServer) gKSMServer->SaveYourselfDone(ClientOf(data), success != 0);
}
void OnCloseConnection(SmsConn conn, SmPointer data, int count, char** reasons) {
    SessionClient* c = ClientOf(data);
    // This may delete the record, so from here on c is compared as a pointer and followed only
    // once it is found in leftClients.
    if (gKSMServer) gKSMServer->RemoveClient(c);
    if (reasons) SmFreeReasons(count, reasons);
    // A client that stays recorded (it left during a shutdown) keeps its
    // properties but no longer a connection.
    if (gKSMServer && (gKSMServer->leftClients.Contains(c))) c->conn = nullptr;
    // Has to be fetched before SmsCleanUp, which frees conn.
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    // Without negotiation the close does not wait for the peer's consent.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}
void OnSetProperties(SmsConn conn, SmPointer data, int count, SmProp** props) {
    ClientOf(data)->SetProperties(conn, count, props);
}
void OnDeleteProperties(SmsConn, SmPointer data, int count, char** names) {
    ClientOf(data)->DeleteProperties(count, names);
    // libSM hands over the array and its strings, so both are freed here.
    for (int i = 0; names && i < count; ++i) free(names[i]);
    free(names);
}
void OnGetProperties(SmsConn, SmPointer data) { ClientOf(data)->GetProperties(); }

Status OnNewClient(SmsConn conn, SmPointer managerData, unsigned long* mask, SmsCallbacks* cb,
                   char** failureReason) {
    auto* server = static_cast<KSMServer*>(managerData);
    *failureReason = nullptr;
    // The record made here is attached to each callback, which is how a later message finds its
    // client.
    SessionClient* c = server->NewClient(conn);
    // Ten callbacks are filled in, and the mask below has the ten low bits set to match: 2^10 - 1
    // = 1023. A callback without its bit would be ignored by libSM.
    cb->register_client = {OnRegisterClient, c};
    cb->interact_request = {OnInteractRequest, c};
    cb->interact_done = {OnInteractDone, c};
    cb->save_yourself_request = {OnSaveYourselfRequest, c};
    cb->save_yourself_phase2_request = {OnPhase2Request, c};
    cb->save_yourself_done = {OnSaveYourselfDone, c};
    cb->close_connection = {OnCloseConnection, c};
    cb->set_properties = {OnSetProperties, c};
    cb->delete_properties = {OnDeleteProperties, c};
    cb->get_properties = {OnGetProperties, c};
    *mask = 1023;
    return 1;
}

// libICE calls this when a connection opens and again when it closes. The pointer stored in
// watchData on opening comes back on closing, so the record is found without a search.
void WatchIceConnection(IceConn conn, IcePointer clientData, Bool opening, IcePointer* watchData) {
    auto* server = static_cast<KSMServer*>(clientData);
    if (opening) {
        auto* record = new KSMConnection;
        record->fd = IceConnectionNumber(conn);
        record->conn = conn;
        server->connections.InsertTail(record);
        *watchData = record;
    } else {
        auto* record = static_cast<KSMConnection*>(*watchData);
        // Deleted only while still listed, so a record already taken out is not freed here.
        if (record && server->connections.Remove(record)) delete record;
        *watchData = nullptr;
    }
}

// The socket path of a local network id ("local/host:/tmp/.ICE-unix/N").
std::string SocketPath(const char* networkId) {
    if (!networkId) return std::string();
    // "local/host:/tmp/.ICE-unix/7" gives "/tmp/.ICE-unix/7"; "tcp/host:4000" has no slash after
    // the colon and gives an empty path.
    const char* colon = std::strchr(networkId, ':');
    if (!colon || colon[1] != '/') return std::string();
    return colon + 1;
}

// The peer of an accepted connection must be this user.
bool PeerIsUser(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials, not the peer; if they cannot be read, the connection
    // counts as foreign.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid();
}

}  // namespace

// Screens of one display share a file: ":0.1" loses ".1", its colon becomes "_", and the name ends
// in "SMServer__0". In "my.host:0" the dot stands before the colon and stays.
std::string GetSMServerFilePath(const char* display, const char* runDir) {
    std::string text = display ? display : "";
    size_t colon = text.rfind(':');
    size_t dot = text.rfind('.');
    if (colon != std::string::npos && dot != std::string::npos && dot > colon) text.erase(dot);
    for (char& ch : text)
        if (ch == '/' || ch == ':') ch = '_';
    return std::string(runDir ? runDir : "") + "/SMServer_" + text;
}

// Starts in steps, and failed marks a start that did not get through. The first two failures have
// nothing to undo, since no listener exists yet; once Listen has succeeded, a failure goes through
// UndoStart.
KSMServer::KSMServer() {
    const char* config = GetZorDir(ZOR_DIR_CONFIG);
    sessionFile = std::string(config ? config : ".") + "/sessions";
    gKSMServer = this;

    char error[256] = "";
    if (!gProtocolRegistered) {
        if (!SmsInitialize("ZOR", "1.0", OnNewClient, this, RefuseHostBased, sizeof error, error)) {
            LogMessage("SMServer: could not register XSM protocol");
            failed = true;
            return;
        }
        gProtocolRegistered = true;
    }
    if (!Listen()) {
        failed = true;
        return;
    }
    char* ids = IceComposeNetworkIdList(gListenCount, gListenObjs);
    const char* env = getenv("SESSION_MANAGER");
    hadSessionManager_ = env != nullptr;
    // Copied before SetEnvVar replaces the variable, because the pointer from getenv need not
    // outlive that.
    if (env) previousSessionManager_ = env;
    WriteAddressFile(ids);
    SetEnvVar("SESSION_MANAGER", ids ? ids : "", true, true);
    environmentSet_ = true;
    free(ids);
    if (!SetupAuthentication(gListenCount, gListenObjs)) {
        LogMessage("SMSERVER: authentication setup failed.");
        UndoStart();
        failed = true;
        return;
    }
    // Added only once nothing more can fail; the destructor removes it only if the start
    // succeeded.
    IceAddConnectionWatch(WatchIceConnection, this);
    for (int i = 0; i < gListenCount; ++i) {
        auto* record = new KSMListener;
        record->fd = IceGetListenConnectionNumber(gListenObjs[i]);
        record->listenObj = gListenObjs[i];
        SetCloseOnExec(record->fd);
        listeners.InsertTail(record);
    }
}

// Only the file-system socket listens, and only this user may connect to it.
bool KSMServer::Listen() {
    // Transports must be switched off before IceListenForConnections, which opens a socket for
    // each one left on.
    _IceTransNoListen("tcp");
    _IceTransNoListen("local");
    char error[256] = "";
    if (!IceListenForConnections(&gListenCount, &gListenObjs, sizeof error, error)) {
        LogMessage("SMServer: Error listening for connections: %s.", error);
        // Keeps the later cleanup from freeing objects that were not made.
        gListenCount = 0;
        gListenObjs = nullptr;
        return false;
    }
    for (int i = 0; i < gListenCount; ++i) {
        char* id = IceGetListenConnectionString(gListenObjs[i]);
        std::string path = SocketPath(id);
        if (!path.empty()) chmod(path.c_str(), 0700);
        free(id);
    }
    return true;
}

// Writes the network ids on the first line and the process id on the second. The constructor goes
// on without the file if it cannot be written.
bool KSMServer::WriteAddressFile(const char* ids) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) display = gDisplayName;
    const char* run = GetZorDir(ZOR_DIR_RUN);
    addressFile = GetSMServerFilePath(display, run ? run : ".");
    FILE* f = std::fopen(addressFile.c_str(), "w");
    if (!f) {
        LogMessage("SMServer:: cannot open %s: %s", addressFile.c_str(), std::strerror(errno));
        // An empty name tells the cleanup that there is no file to unlink.
        addressFile.clear();
        return false;
    }
    std::fprintf(f, "%s\n%i\n", ids ? ids : "", static_cast<int>(getpid()));
    std::fclose(f);
    return true;
}

// A start that failed after listening leaves nothing behind: no listener,
// no address file, no authentication entries, SESSION_MANAGER as before.
void KSMServer::UndoStart() {
    if (gListenObjs) IceFreeListenObjs(gListenCount, gListenObjs);
    gListenObjs = nullptr;
    gListenCount = 0;
    if (!addressFile.empty()) unlink(addressFile.c_str());
    addressFile.clear();
    RemoveAuthentication();
    if (environmentSet_) {
        // A variable that was not set before is removed, not left empty.
        if (hadSessionManager_)
            SetEnvVar("SESSION_MANAGER", previousSessionManager_.c_str(), true, true);
        else
            UnsetEnvVar("SESSION_MANAGER", true);
        environmentSet_ = false;
    }
    // A later CleanUp then has nothing left to do.
    cleanedUp = true;
}

KSMServer::~KSMServer() {
    // First of all, as a setup timer still running would call DropUnfinishedSetups on a destroyed
    // object.
    if (gTimer) gTimer->CancelBoundTo(this);
    // Connections still open at the end are closed without negotiation.
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        SessionClient* c = n->item;
        // A record without a connection has nothing to close.
        if (!c || !c->conn) continue;
        IceConn ice = SmsGetIceConnection(c->conn);
        SmsCleanUp(c->conn);
        c->conn = nullptr;
        if (ice) {
            IceSetShutdownNegotiation(ice, False);
            IceCloseConnection(ice);
        }
    }
    if (!failed) {
        listeners.Clear(true, false);
        if (gKSMServer == this) gKSMServer = nullptr;
        CleanUp();
        // Comes after the closes above, which still need the watch to take their connection
        // records away.
        IceRemoveConnectionWatch(WatchIceConnection, this);
    } else if (gKSMServer == this) {
        gKSMServer = nullptr;
    }
    listeners.Clear(true, false);
    connections.Clear(true, false);
    clients.Clear(true, false);
    leftClients.Clear(true, false);
}

// May run before the destructor, which calls it again; the flag makes the second call do nothing.
void KSMServer::CleanUp() {
    if (cleanedUp) return;
    cleanedUp = true;
    if (gListenObjs) IceFreeListenObjs(gListenCount, gListenObjs);
    gListenObjs = nullptr;
    gListenCount = 0;
    // These records point to the listen objects just freed, so they must go as well.
    listeners.Clear(true, false);
    if (!addressFile.empty()) unlink(addressFile.c_str());
    RemoveAuthentication();
}

// Takes the connection and returns without waiting for its setup, which ProcessIceMessages carries
// on. The connection watch has already made the record when IceAcceptConnection returns, so it is
// looked up below rather than created.
void KSMServer::AcceptIceConnection(KSMListener* listener) {
    if (!listener || !listener->listenObj) return;
    IceAcceptStatus status;
    IceConn conn = IceAcceptConnection(listener->listenObj, &status);
    if (!conn) return;
    IceSetShutdownNegotiation(conn, False);
    int fd = IceConnectionNumber(conn);
    // Checked before any message of the peer is processed.
    if (!PeerIsUser(fd)) {
        LogMessage("ICE Connection rejected!");
        IceCloseConnection(conn);
        return;
    }
    SetCloseOnExec(fd);
    // The peer's setup messages are served by the main loop as they come,
    // so that a slow or silent peer holds nothing but its own connection;
    // one that has not finished its setup in time is dropped.
    for (ListNode<KSMConnection>* n = connections.head; n; n = n->next)
        if (n->item && n->item->conn == conn) {
            // Marks the record so that its next messages count as setup, and starts its time.
            n->item->setupPending = IceConnectionStatus(conn) == IceConnectPending;
            n->item->acceptedMs = NowMs();
        }
    if (gTimer)
        gTimer->SetTimeout(kSetupLimitMs + 50,
                           new Callback<KSMServer>(this, &KSMServer::DropUnfinishedSetups));
}

void KSMServer::DropUnfinishedSetups() {
    const uint64_t now = NowMs();
    for (ListNode<KSMConnection>* n = connections.head; n;) {
        // Taken before the close, which deletes the current record.
        ListNode<KSMConnection>* next = n->next;
        KSMConnection* c = n->item;
        // At 31050 ms a connection accepted at 1000 ms is 30050 ms old and goes; one accepted at
        // 20000 ms is 11050 ms old and waits for its own timer.
        if (c && c->setupPending && now - c->acceptedMs >= kSetupLimitMs) {
            c->setupPending = false;
            LogMessage("IO error opening ICE Connection!");
            // Closing it removes its record (the connection watch).
            IceCloseConnection(c->conn);
        }
        n = next;
    }
}

// Handles two phases: while the setup is pending, the connection status decides what happens;
// afterwards libSM's callbacks do the work, and only an I/O error is dealt with here.
void KSMServer::ProcessIceMessages(KSMConnection* connection) {
    if (!connection || !connection->conn) return;
    // Kept in a local because closing the connection deletes the record that holds it.
    IceConn conn = connection->conn;
    if (connection->setupPending) {
        // A message of the connection setup.
        const bool ioError =
            IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError;
        const IceConnectStatus cs = IceConnectionStatus(conn);
        // The setup needs more messages; the next call goes on with it.
        if (!ioError && cs == IceConnectPending) return;
        connection->setupPending = false;
        if (!ioError && cs == IceConnectAccepted) return;
        LogMessage(ioError || cs == IceConnectIOError ? "IO error opening ICE Connection!"
                                                      : "ICE Connection rejected!");
        // From here on connection is gone and must not be used.
        IceCloseConnection(conn);
        return;
    }
    // A callback may have closed the connection during the call. That is a different result, so
    // this returns without touching the record again.
    if (IceProcessMessages(conn, nullptr, nullptr) != IceProcessMessagesIOError) return;
    IceSetShutdownNegotiation(conn, False);
    // After an I/O error no close callback does the cleanup, so the session client on this ICE
    // connection is looked up and removed here.
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        SessionClient* c = n->item;
        if (!c || !c->conn || SmsGetIceConnection(c->conn) != conn) continue;
        LogMessage("IceProcessMessagesIOError, state=%d: client '%s' '%s'", state, c->Id(),
                   c->ProgramText().c_str());
        // RemoveClient may delete c, and the connection is still needed after that.
        SmsConn sms = c->conn;
        RemoveClient(c);
        // A record kept for the stored session loses its connection.
        if (leftClients.Contains(c)) c->conn = nullptr;
        SmsCleanUp(sms);
        // The list node may have gone with the client, so the loop must not step on from it.
        break;
    }
    IceCloseConnection(conn);
    LogMessage("ICE Connection closed due to IceProcessMessagesIOError!");
}

// The clients list holds the record until RemoveClient deletes it or moves it to leftClients.
SessionClient* KSMServer::NewClient(SmsConn conn) {
    auto* c = new SessionClient(conn);
    clients.InsertTail(c);
    return c;
}

// Finds the record in clients that has no connection. Clients that lost theirs during a shutdown
// are in leftClients and so are not mistaken for it.
SessionClient* KSMServer::OwnClient() const {
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next)
        if (n->item && !n->item->conn) return n->item;
    return nullptr;
}

// Compares the last part of the program path, so "/usr/bin/name" and "name" count alike. A client
// that has given no program is not taken for the window manager.
bool KSMServer::IsWindowManager(const SessionClient* client) const {
    if (!client) return false;
    std::string program;
    if (!client->Program(&program) || program.empty()) return false;
    size_t slash = program.rfind('/');
    std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
    return base == ownName || base == altName;
}

// Takes the client out and then moves on whatever was waiting for it. An unlisted client is
// ignored, so a repeated call does no harm. Afterwards the pointer is valid only if leftClients
// contains it.
void KSMServer::RemoveClient(SessionClient* client) {
    if (!client || !clients.Contains(client)) return;
    // Out of the list first, so the steps below run with the client already gone.
    clients.Remove(client);
    if (client == interactingClient) {
        // Cleared before the next interaction is chosen, as this client can no longer report that
        // it is done.
        interactingClient = nullptr;
        HandlePendingInteractions();
    }
    // During a shutdown the record is kept with its properties for the stored session; in other
    // states it is deleted.
    if (state == kKSMSavingForShutdown)
        leftClients.InsertTail(client);
    else
        delete client;
    // The client leaving may have been the last one awaited; without this call the save could wait
    // for an answer that cannot come.
    if (state == kKSMSavingForShutdown || state == kKSMSavingCheckpoint)
        CompleteShutdownOrCheckpoint();
    // Reads state afresh, so a change made by the call above counts.
    if (state == kKSMKillingClients) CompleteKilling();
}
