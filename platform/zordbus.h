// The D-Bus part of the platform library (libzordbus): power management on
// the system bus (logind), the activation environment and method calls on
// the session bus. Every call has a short time-out; nothing blocks for long.
#pragma once
#include <dbus/dbus.h>

// Power capabilities: 1 can, 0 cannot, -1 the service did not answer (the
// first such failure is logged as "... not available").
int dbus_UPower_CanStandby();
int dbus_UPower_CanSuspend();
int dbus_UPower_CanHibernate();
int dbus_CKit_CanStop();
int dbus_CKit_CanRestart();

// Power actions: null on success, else an error text (new[]; delete[] it).
char* dbus_UPower_Standby();
char* dbus_UPower_Suspend();
char* dbus_UPower_Hibernate();
char* dbus_CKit_Stop();
char* dbus_CKit_Restart();

// Sets one variable of the session bus's activation environment. False
// (quietly) when there is no session bus.
bool zor_dbus_setenv(const char* name, const char* value);

// Calls method of interface at path of service on the session bus and waits
// at most timeoutMs for the reply. The arguments are pairs of a D-Bus type
// code and a pointer to the value (DBUS_TYPE_STRING with const char**, ...),
// ended by 0 (DBUS_TYPE_INVALID). Answers 0 on success with *reply set (the
// caller releases it with dbus_message_unref), else a negative number: -1 no
// session bus, -2 bad arguments, -3 no answer or an error reply.
int liblazy_dbus_session_send_method_call(const char* service, const char* path,
                                          const char* interface, const char* method,
                                          DBusMessage** reply, int timeoutMs, int firstArgType,
                                          ...);
// 1 when the reply's first argument is a true boolean, 0 when false, -1 when
// the reply holds no boolean.
int zor_dbus_read_result_boolean(DBusMessage* reply);
