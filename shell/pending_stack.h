// Least forms of the tray's balloon messages until indicators show them:
// the tray opcodes of a docked icon reach these, which log what was asked.
#pragma once

class Indicator;

void TrayCancelMessage(Indicator* indicator);
void TrayShowMessage(Indicator* indicator, long id);
void TrayBeginMessage(Indicator* indicator, long timeout, long length, long id);
void TrayAppendMessageData(Indicator* indicator, const char* text);
