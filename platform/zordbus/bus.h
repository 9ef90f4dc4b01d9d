// Connections of the platform layer to the system and the session bus.
#pragma once
#include <dbus/dbus.h>

// The shared connection (null when the bus can't be reached). The session
// bus is only used when its address is known: libdbus would otherwise try to
// start a bus of its own.
DBusConnection* ZorSystemBus();
DBusConnection* ZorSessionBus();

// Sends msg and waits at most timeoutMs; the reply or null. msg is released.
DBusMessage* ZorBusCall(DBusConnection* bus, DBusMessage* msg, int timeoutMs, char** error);
