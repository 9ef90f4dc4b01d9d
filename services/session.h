// The window manager's own session client (XSMP): registers with the
// session manager (the own server by direct calls, else over SMlib), saves
// a record of every managed window to a state file on each save request,
// and gives windows of the previous session their saved places back.
#pragma once
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "services/session_state.h"

class SessionClient;

class Session {
public:
    // clientId: the id from the "clientId" option, or null.
    explicit Session(const char* clientId);
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the window records of the previous session's state file (once).
    bool LoadStateFile();
    // Looks a window up among the loaded records; a match fills the outputs
    // and is used up.
    bool FindSavedWindow(const char* smClientId, const char* role, const char* resClass,
                         const char* resName, const char* title, int* x, int* y, int* width,
                         int* height, uint64_t* flags);
    // Writes the state file of the current windows.
    bool WriteStateFile();
    // 0 when not connected; else asks the session manager for a global
    // save-yourself with shutdown and returns 1.
    int RequestSave();
    // Closes the connection to the session manager.
    void Close();
    void SaveYourself();

    // The callbacks; the own server calls them directly with gSession.
    static void SaveYourselfCB(SmcConn, SmPointer data, int saveType, Bool shutdown,
                               int interactStyle, Bool fast);
    static void SaveYourselfPhase2CB(SmcConn, SmPointer data);
    static void ShutdownCancelledCB(SmcConn, SmPointer data);
    static void DieCB(SmcConn, SmPointer data);
    static void SaveCompleteCB(SmcConn, SmPointer data);
    static void WatchIceConnection(IceConn conn, IcePointer data, Bool opening,
                                   IcePointer* watchData);

    SmcConn smcConn = nullptr;
    char* clientId = nullptr;
    std::string ownStateFile;
    std::string previousStateFile;
    int iceFd = -1;
    IceConn iceConn = nullptr;
    bool connected = false;
    bool saveReported = false;
    bool loaded = false;
    std::vector<SavedWindow> savedWindows;
    SessionClient* ownClient = nullptr;

private:
    bool OpenConnection(const char* previousId);
    void SetProperties();
    void ReportSaveDone(bool success);
    bool watchAdded_ = false;
};

extern Session* gSession;

// The newest state file of the folder: names with a leading digit and the
// extension ".ini", the greatest in byte order; "" when none.
std::string NewestStateFile(const char* folder);
