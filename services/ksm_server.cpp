#include "services/ksm_server.h"

// The session-manager server is not built yet: it reports that it cannot
// start, so start-up goes on without it.

KSMServer* gKSMServer = nullptr;

KSMServer::KSMServer() { failed = true; }

KSMServer::~KSMServer() {
    CleanUp();
    connections.Clear(true, false);
    listeners.Clear(true, false);
}

void KSMServer::ProcessIceMessages(KSMConnection* connection) { (void)connection; }

void KSMServer::AcceptIceConnection(KSMListener* listener) { (void)listener; }

void KSMServer::RestoreSession(const char* sessionName) { (void)sessionName; }

void KSMServer::ResetSessionName() {}

void KSMServer::CleanUp() { cleanedUp = true; }
