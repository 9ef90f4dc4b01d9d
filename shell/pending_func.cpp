#include "shell/pending_func.h"

void HideAllMenus(bool, bool) {}
void HideAllTooltips() {}

int GetSelectedIcons(Icon**, int) { return 0; }
