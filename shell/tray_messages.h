// The system-tray protocol's client messages, while UseTaskbar is set.
#pragma once
#include <X11/Xlib.h>

// A _NET_SYSTEM_TRAY_OPCODE or _NET_SYSTEM_TRAY_MESSAGE_DATA message.
void HandleTrayClientMessage(const XClientMessageEvent* ev);
