// The window manager's own session client (XSMP).
#pragma once
#include <X11/ICE/ICElib.h>

#include <cstdint>

class Session {
public:
    // clientId: the id from the "clientId" option, or null.
    explicit Session(const char* clientId);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the window records of the previous session's state file.
    void LoadStateFile();
    // Looks a window up among the loaded records; a match fills the outputs
    // and is used up.
    bool FindSavedWindow(const char* smClientId, const char* role, const char* resClass,
                         const char* resName, const char* title, int* x, int* y, int* width,
                         int* height, uint32_t* flags);
    // Writes the state file of the current windows.
    bool WriteStateFile();
    // 0 when not connected; else asks the session manager for a global
    // save-yourself with shutdown and returns 1.
    int RequestSave();
    // Closes the connection to the session manager.
    void Close();

    int iceFd = -1;
    IceConn iceConn = nullptr;
    char* clientId = nullptr;
};

extern Session* gSession;
