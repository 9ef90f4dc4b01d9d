/*
 * Each look-up answers null, whatever title, hint or window it is given.
 */
#include "shell/pending_tray.h"

Indicator* FindExternalTrayItem(const char*, const XClassHint*) { return nullptr; }
Indicator* FindIndicatorByName(const char*, const XClassHint*) { return nullptr; }
Indicator* FindIndicatorByWindow(Window, bool) { return nullptr; }
