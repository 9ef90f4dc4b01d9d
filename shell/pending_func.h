// Least forms of shell calls that the function executor makes before the
// menus and tooltips exist; their owner takes them over.
#pragma once

#include "shell/menu.h"  // HideAllMenus

// Hides every tooltip.
void HideAllTooltips();

class Icon;

// The selected desktop icons in selection order; at most max, the count.
int GetSelectedIcons(Icon** out, int max);
