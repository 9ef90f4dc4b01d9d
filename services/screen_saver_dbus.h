// The screen-saver D-Bus service: its connections to the session and system
// buses and the watches the main loop selects on.
#pragma once
#include <dbus/dbus.h>

#include "core/list.h"

// One watch of a bus connection (the list owns the entry, not the watch).
struct DBusWatchEntry {
    DBusWatch* watch = nullptr;
};

class ScreenSaverDBus {
public:
    ScreenSaverDBus() = default;
    ~ScreenSaverDBus() {
        sessionWatches.Clear(true, false);
        systemWatches.Clear(true, false);
    }
    ScreenSaverDBus(const ScreenSaverDBus&) = delete;
    ScreenSaverDBus& operator=(const ScreenSaverDBus&) = delete;

    // Let the connection that owns the watched descriptor read or write and
    // dispatch what arrived.
    static void HandleReadable(int fd, ScreenSaverDBus* service);
    static void HandleWritable(int fd, ScreenSaverDBus* service);

    List<DBusWatchEntry> sessionWatches;
    List<DBusWatchEntry> systemWatches;
};
