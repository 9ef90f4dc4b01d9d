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

// Sends msg (released) and returns at once. The reply (null on failure)
// and, on failure, an error text are handed to func exactly once, from a
// later zor_dbus_dispatch: also when the call cannot be sent, an error
// reply comes or timeoutMs pass without an answer. The reply is released
// after func returns.
using ZorBusReplyFunc = void (*)(DBusMessage* reply, const char* error, void* data);
void ZorBusCallAsync(DBusConnection* bus, DBusMessage* msg, int timeoutMs, ZorBusReplyFunc func,
                     void* data);
// Hands the error text to func from the next zor_dbus_dispatch, as the
// answer of a call that could not be made.
void ZorBusFailLater(const char* error, ZorBusReplyFunc func, void* data);
