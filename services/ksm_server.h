// The XSMP session-manager server: listening, authentication, client
// records (ksm_server.cpp, ksm_auth.cpp), save and shutdown cycles
// (ksm_shutdown.cpp), the legacy save (legacy_session.cpp), the session
// file and restore (session_file.cpp).
#pragma once
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/list.h"
#include "services/session_client.h"

// One client connection; the main loop reads its descriptor.
struct KSMConnection {
    int fd = -1;
    IceConn conn = nullptr;
    // While the peer's connection setup runs: when it was accepted.
    bool setupPending = false;
    uint64_t acceptedMs = 0;
};

// One listening socket.
struct KSMListener {
    int fd = -1;
    IceListenObj listenObj = nullptr;
};

// A window saved by the older ICCCM protocol.
struct LegacyWindowRecord {
    ~LegacyWindowRecord() = default;
    uint32_t protocolState = 1;  // 0 error, 1 command only or answered, 2 asked
    std::vector<std::string> command;
    std::string clientMachine;
    std::string resName, resClass;
    bool hasClass = false;
};

enum KSMState {
    kKSMIdle = 0,
    kKSMRestoreStarting = 1,
    kKSMRestoringClients = 5,
    kKSMRestoringLegacy = 6,
    kKSMSavingForShutdown = 7,
    kKSMSavingCheckpoint = 8,
    kKSMKillingClients = 9,
    kKSMKillingWindowManager = 10,
    kKSMShutdownSaved = 11,
};

class KSMServer {
public:
    // Sets `failed` when the server cannot start; a server that failed has
    // undone what it had set up.
    KSMServer();
    ~KSMServer();
    KSMServer(const KSMServer&) = delete;
    KSMServer& operator=(const KSMServer&) = delete;

    // Main-loop hooks.
    void ProcessIceMessages(KSMConnection* connection);
    void AcceptIceConnection(KSMListener* listener);
    // Drops the connections whose setup has run longer than the limit.
    void DropUnfinishedSetups();
    // Frees the listening objects and removes the address file and the
    // authentication entries; only the first call acts.
    void CleanUp();

    // Client records.
    SessionClient* NewClient(SmsConn conn);
    void RemoveClient(SessionClient* client);
    bool IsWindowManager(const SessionClient* client) const;
    SessionClient* OwnClient() const;

    // Save and shutdown.
    void Shutdown(int confirm, int type);
    void RetryShutdown();
    void SaveCurrentSession(const char* name);
    void SaveYourselfRequest(SessionClient* c, int saveType, bool shutdown, int interactStyle,
                             bool fast, bool global);
    void InteractRequest(SessionClient* c);
    void InteractDone(SessionClient* c, bool cancel);
    void Phase2Request(SessionClient* c);
    void SaveYourselfDone(SessionClient* c, bool success);
    void CompleteShutdownOrCheckpoint();
    void HandlePendingInteractions();
    void CancelShutdown();
    void StartProtection();
    void EndProtection();
    void OnProtectionTimeout();
    void StartKilling();
    void CompleteKilling();
    void KillWindowManager();
    void OnKillTimeout();

    // Session file and restore.
    void StoreSession();
    void DiscardSession();
    void RestoreSession(const char* sessionName);
    void ResetSessionName();
    void RestoreNextClient();
    void ClientRegistered(const char* previousId);
    void FinishRestore();
    int StartApplication(const std::vector<std::string>& words, const std::string& machine,
                         const std::string& user);
    int ExecuteCommand(const std::vector<std::string>& words);

    bool failed = false;
    bool cleanedUp = false;
    List<KSMListener> listeners;
    List<SessionClient> clients;
    List<KSMConnection> connections;
    int state = kKSMIdle;
    bool shutdownBusy = false;
    bool storeSession = false;
    int wmWaiting = 0;
    int saveType = SmSaveGlobal;
    SessionClient* interactingClient = nullptr;
    char ownName[30] = "dar-od";
    char altName[30] = "x-session-manager";
    char sectionName[256] = "";
    int restoreCount = 0;
    int restoreIndex = 0;
    char awaitedId[256] = "";
    int keptConfirm = 0, keptType = 0;
    std::vector<std::string> excludeList;
    std::vector<Window> legacyWindows;
    std::vector<LegacyWindowRecord> legacyRecords;
    List<SessionClient> leftClients;
    std::string sessionFile;
    std::string addressFile;
    // The command item an exit dialog chose ends the session with it.
    bool dialogCommandChosen = false;

private:
    bool Listen();
    bool WriteAddressFile(const char* networkIds);
    void UndoStart();
    void AskOtherClients();
    std::string previousSessionManager_;
    bool hadSessionManager_ = false;
    bool environmentSet_ = false;
};

extern KSMServer* gKSMServer;

// The address file's path: the private run folder, "/SMServer_", and the
// display name without its screen number, '/' and ':' made '_'.
std::string GetSMServerFilePath(const char* display, const char* runDir);
// The exclusion list for the setting's value (null: none).
std::vector<std::string> ExcludeAppsList(const char* value);

// Authentication entries of the listeners (ksm_auth.cpp).
bool SetupAuthentication(int count, IceListenObj* listenObjs);
// Waits for the iceauth that installs the entries, when it still runs.
void FinishAuthentication();
void RemoveAuthentication();
// One line of iceauth input that adds, and one that removes, an entry.
std::string IceAuthAddLine(const char* protocol, const char* networkId, const char* authName,
                           const unsigned char* cookie, int length);
std::string IceAuthRemoveLine(const char* protocol, const char* networkId, const char* authName);

// The legacy save of windows that speak only WM_SAVE_YOURSELF.
void PerformLegacySessionSave();
// The words of WM_COMMAND, with a browser wrapper's name made the plain one.
bool ReadWmCommand(Display* dpy, Window w, std::vector<std::string>* out);
// A one-word command naming a browser wrapper becomes the browser's name.
void FoldBrowserWrapper(std::vector<std::string>* words);
std::string ReadWmClientMachine(Display* dpy, Window w);
// "localhost" for this host's name or its short form, else the value.
std::string LocalizeMachineName(const std::string& value, const char* hostName);
