/*
 * Hides tooltips by cancelling those of the tray indicators.
 */
#include "shell/pending_func.h"

#include "shell/indicator.h"

void HideAllTooltips() { CancelIndicatorTooltips(); }
