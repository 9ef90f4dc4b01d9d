// Least forms of the taskbar pieces that the decoration theme
// calls; their owners take them over.
#pragma once

// Width of the start button (label, logo and margins).
int CalcStartButtonWidth();
// Spacing of the tray icons for the current taskbar sizes.
void UpdateTraySpacing();
