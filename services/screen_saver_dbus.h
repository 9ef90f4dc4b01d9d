// The screen-saver D-Bus service: the names org.freedesktop.ScreenSaver and
// org.gnome.ScreenSaver on the session bus, the ConsoleKit and UPower
// signals of the system bus, and the watches the main loop selects on. The
// service has connections of its own (never the shared ones, whose blocking
// calls elsewhere could take messages meant for it).
#pragma once
#include <dbus/dbus.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "core/list.h"

// One watch of a bus connection (the list owns the entry, not the watch).
struct DBusWatchEntry {
    DBusWatch* watch = nullptr;
};

class ScreenSaverDBus {
public:
    ScreenSaverDBus();
    ~ScreenSaverDBus();
    ScreenSaverDBus(const ScreenSaverDBus&) = delete;
    ScreenSaverDBus& operator=(const ScreenSaverDBus&) = delete;

    // Opens the connections that are missing; true when the session
    // connection exists.
    bool Connect();
    // Takes the names, object paths, filters and match rules.
    bool Acquire();
    // Records the state and announces it; false when it was already so.
    bool SetActive(bool value);
    // which 0 or 1: both connections; 2: the system one; more: state only.
    void Disconnect(int which);

    // Let the connection that owns the watched descriptor read or write and
    // dispatch what arrived.
    static void HandleReadable(int fd, ScreenSaverDBus* service);
    // After a time-out of one of its connections.
    static void HandleTimedOut(ScreenSaverDBus* service);
    static void HandleWritable(int fd, ScreenSaverDBus* service);

    // Method calls on the three object paths.
    DBusHandlerResult HandleMessage(DBusConnection* c, DBusMessage* m);
    DBusHandlerResult HandleSessionSignal(DBusMessage* m);
    DBusHandlerResult HandleSystemSignal(DBusMessage* m);
    void OnReconnect();

    DBusConnection* session = nullptr;
    List<DBusWatchEntry> sessionWatches;
    DBusConnection* system = nullptr;
    List<DBusWatchEntry> systemWatches;
    bool active = false;
    time_t activeSince = 0;
    char* ckSessionPath = nullptr;
    uint32_t inhibitCounter = 0;
    std::map<uint32_t, std::string> inhibitors;
    bool connected = false;

private:
    // Asks ConsoleKit for the current session without waiting; the answer
    // sets ckSessionPath when it comes.
    void QueryConsoleKitSession();
    static void OnConsoleKitReply(DBusPendingCall* call, void* data);
    void CancelConsoleKitQuery();
    DBusPendingCall* ckQuery = nullptr;
    bool Register();
    void AddSystemRules();
    void Dispatch(DBusConnection* c);
    void TakeLostConnections();
    void DropInhibitorsOf(const char* name);
    void ArmReconnect();
    bool sessionLost = false;
    bool systemLost = false;
    bool dispatching = false;
    bool registered = false;
};

// The introspection document of the three object paths.
const char* ScreenSaverIntrospection();
