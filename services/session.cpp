#include "services/session.h"

#include <cstdlib>
#include <cstring>

// The session client does not connect to a session manager yet: it stays
// unconnected, has no saved windows and writes no state file.

Session* gSession = nullptr;

Session::Session(const char* id) : clientId(id ? strdup(id) : nullptr) {}

Session::~Session() {
    Close();
    free(clientId);
}

void Session::LoadStateFile() {}

bool Session::FindSavedWindow(const char* smClientId, const char* role, const char* resClass,
                              const char* resName, const char* title, int* x, int* y, int* width,
                              int* height, uint32_t* flags) {
    return false;
}

bool Session::WriteStateFile() { return false; }

// No save-yourself can be sent without a session manager.
int Session::RequestSave() { return 0; }

void Session::Close() {
    if (iceConn) IceCloseConnection(iceConn);
    iceConn = nullptr;
    iceFd = -1;
}
