#include "shell/pending_func.h"

void HideAllTooltips() {}

int GetSelectedIcons(Icon**, int) { return 0; }

// Will set the tray icon size from TrayIconSize and the gap (6 or 8 by TaskbarHeight).
void InitTraySizes() {}
