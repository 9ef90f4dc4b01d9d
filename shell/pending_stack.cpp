/*
 * Writes the tray's balloon requests to the log and keeps nothing of them: no timeout starts and
 * no text is gathered. A null indicator is logged as window 0x0, and null text as an empty string.
 */
#include "shell/pending_stack.h"

#include "core/log.h"
#include "shell/taskbar_button.h"

void TrayCancelMessage(Indicator* i) {
    LogMessage("tray: cancel message of 0x%lx", i ? i->client : 0UL);
}
void TrayShowMessage(Indicator* i, long id) {
    LogMessage("tray: show message %ld of 0x%lx", id, i ? i->client : 0UL);
}
void TrayBeginMessage(Indicator* i, long timeout, long length, long id) {
    LogMessage("tray: begin message %ld of 0x%lx (%ld bytes, %ld ms)", id, i ? i->client : 0UL,
               length, timeout);
}
void TrayAppendMessageData(Indicator* i, const char* text) {
    LogMessage("tray: message data of 0x%lx: %s", i ? i->client : 0UL, text ? text : "");
}
