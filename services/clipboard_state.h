// The clipboard manager's record, shared by its parts: the save requests and
// fetching (clipboard_fetch), serving CLIPBOARD (clipboard_serve), the files
// (clipboard_file) and the level watches (clipboard_levels).
#pragma once
#include <X11/Xlib.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One stored target of the clipboard. 32-bit items are held as the client
// library's longs.
struct TargetData {
    std::vector<unsigned char> data;
    Atom target = None;
    Atom type = None;  // the INCR atom while the data still arrive
    int format = 8;
};
using TargetRef = std::shared_ptr<TargetData>;

// An outgoing transfer to a requestor.
struct IncrConversion {
    Atom target = None;
    TargetRef data;
    Atom property = None;
    Window requestor = None;
    long offset = -1;   // -1: not incremental
    long lastStep = 0;  // monotonic seconds of the last piece
};

struct ClipboardAtoms {
    Atom atomPair, clipboardManager, clipboard, del, incr, insertProperty, insertSelection, manager,
        multiple, null, saveTargets, targets, timestamp, integer, atom, pixmap;
};

struct ClipboardManager {
    Display* display = nullptr;
    Window window = None;
    Time timestamp = CurrentTime;
    bool* terminated = nullptr;
    ClipboardAtoms atoms{};
    size_t threshold = 0;             // bytes sent at once; longer data go as INCR
    std::vector<TargetRef> contents;  // newest first
    std::vector<IncrConversion> conversions;
    Window requestor = None;  // the pending save request's window
    Atom property = None;
    Time time = CurrentTime;
    long saveStarted = 0;  // monotonic milliseconds of the pending save's start or last piece
    // Save requests that came while one was pending, served in turn.
    std::vector<XSelectionRequestEvent> waitingSaves;
    bool saveTimerSet = false;
    bool nextSaveSet = false;
    bool savingToFile = false;
    bool withFiles = false;
    int xfixesEventBase = -1;
    std::map<int, std::string> watches;  // level files, and the level folder
    int levelFolderWatch = -1;
    std::string pendingLevel;  // the entry of the one retry of a level watch
    std::vector<std::string> blacklist;
    bool timerSet = false;
};

// Bytes per item of a format: 1, 2, sizeof(long); 0 (logged) for another.
size_t ClipboardItemBytes(int format);
long ClipboardNow();
long ClipboardNowMs();

// clipboard_fetch.cpp
void ClipboardHandleManagerRequest(ClipboardManager* m, const XSelectionRequestEvent& req);
// False when the requestor is gone.
bool ClipboardStartSave(ClipboardManager* m, Window requestor, Atom property, Time time);
void ClipboardHandleFetchNotify(ClipboardManager* m, const XSelectionEvent& ev);
bool ClipboardHandleIncomingPiece(ClipboardManager* m, const XPropertyEvent& ev);
void ClipboardFinishSave(ClipboardManager* m, bool success);
// Starts the first waiting save request (refusing those that cannot start)
// while none is pending.
void ClipboardStartNextSave(ClipboardManager* m);
void ClipboardFreeContents(ClipboardManager* m);
bool ClipboardTakeClipboard(ClipboardManager* m, Time time);
// Answers a SelectionRequest (property None on failure).
void ClipboardReply(ClipboardManager* m, const XSelectionRequestEvent& req, bool success);

// clipboard_serve.cpp
void ClipboardServeRequest(ClipboardManager* m, const XSelectionRequestEvent& req);
bool ClipboardHandleSendStep(ClipboardManager* m, const XPropertyEvent& ev);
void ClipboardDropConversionsOf(ClipboardManager* m, Window requestor);
// Drops transfers that made no progress in time.
void ClipboardCheckStalled(ClipboardManager* m);
void ClipboardArmStallTimer(ClipboardManager* m);
void ClipboardCancelStallTimer(ClipboardManager* m);
// A pending save that got nothing for a few seconds is dropped (its owner
// may never answer) and the next waiting request is served.
void ClipboardArmSaveLimit(ClipboardManager* m);
// Serves the next waiting save request from the main loop, once the pending
// one is over.
void ClipboardServeNextSave(ClipboardManager* m);
void ClipboardCancelSaveTimers(ClipboardManager* m);

// Requests on windows of other clients: errors are trapped; false when the
// window is gone.
bool ClipboardAddEventMask(Display* dpy, Window w, long mask);
// Reads (and with del deletes) a whole property; false when absent.
bool ClipboardReadProperty(Display* dpy, Window w, Atom property, bool del, Atom* type, int* format,
                           std::vector<unsigned char>* data, unsigned long* items);

// clipboard_levels.cpp
void ClipboardWatchLevels(ClipboardManager* m);
void ClipboardRemoveWatches(ClipboardManager* m);
bool ClipboardLevelFolderExists();
std::string ClipboardOwnFile();
