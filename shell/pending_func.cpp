#include "shell/pending_func.h"

#include "shell/indicator.h"

void HideAllTooltips() { CancelIndicatorTooltips(); }

int GetSelectedIcons(Icon**, int) { return 0; }
