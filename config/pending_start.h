// Least forms of the configuration code that start-up calls before the
// taskbar exists; its owner takes them over.
#pragma once

// Spacing of the tray icons for the current taskbar sizes (the tray's own,
// shell/indicator.cpp).
void UpdateTraySpacing();
