// The XSMP session-manager server.
#pragma once
#include <X11/ICE/ICElib.h>

#include "core/list.h"

// One client connection; the main loop reads its descriptor.
struct KSMConnection {
    int fd = -1;
    IceConn conn = nullptr;
};

// One listening socket.
struct KSMListener {
    int fd = -1;
    IceListenObj listenObj = nullptr;
};

class KSMServer {
public:
    // Sets `failed` when the server cannot start.
    KSMServer();
    ~KSMServer();
    KSMServer(const KSMServer&) = delete;
    KSMServer& operator=(const KSMServer&) = delete;

    void ProcessIceMessages(KSMConnection* connection);
    void AcceptIceConnection(KSMListener* listener);
    void RestoreSession(const char* sessionName);
    void ResetSessionName();
    // Frees the listening objects and removes the address file and the
    // authentication entries; only the first call acts.
    void CleanUp();

    bool failed = false;
    bool cleanedUp = false;
    List<KSMConnection> connections;
    List<KSMListener> listeners;
};

extern KSMServer* gKSMServer;
