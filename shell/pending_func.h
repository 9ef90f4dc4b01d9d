// Least forms of shell calls that the function executor makes before the
// menus and tooltips exist; their owner takes them over.
#pragma once

#include "shell/menu.h"  // HideAllMenus

// Hides every tooltip.
void HideAllTooltips();

// The tray's icon size from TrayIconSize and the gap between tray icons
// (the tray's own, shell/indicator.cpp).
void InitTraySizes();
