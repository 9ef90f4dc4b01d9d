// Start-up notification messages. Received from launched programs: the
// 20-byte pieces of each sender are joined until the message ends; a
// finished "remove:" or "change:" message with the ID of the last launch
// ends the busy state. Sent by dar-od itself for the programs it launches.
#pragma once
#include <X11/Xlib.h>

#include <string>

#include "core/list.h"

struct StartupMessage {
    char text[4096];
    Window sender;
};

// Pending (unfinished) messages in arrival order.
extern List<StartupMessage> gStartupMessages;

// At most this many unfinished messages are kept; a new one drops the oldest.
constexpr int kMaxPendingStartupMessages = 32;

enum class StartupPiece { Ignored, Pending, Complete, Dropped };

// Takes one piece (first: of type _NET_STARTUP_INFO_BEGIN). On Complete the
// whole text is in *text and the record is gone; Dropped: the message grew
// beyond its buffer and was discarded.
StartupPiece TakeStartupPiece(List<StartupMessage>& pending, bool first, Window sender,
                              const char data[20], std::string* text);
// The identifier after "ID=" up to the next blank, tab or end; "" when none.
std::string StartupMessageId(const std::string& text);
// The client-message entry for both start-up notification types.
void HandleStartupInfoMessage(const XClientMessageEvent* ev);
// Frees every pending message (exit).
void ClearStartupMessages();

// Sends text (with its NUL) to the root window in 20-byte ClientMessage
// pieces from a new 1x1 window: the first of type first, the rest of type
// next. Returns the window used (already destroyed).
Window BroadcastStartupInfo(Atom first, Atom next, const char* text);
