// Least forms of the frame look and taskbar pieces that the decoration theme
// calls; their owners take them over.
#pragma once

// The frame look's shared title images, loaded again from the title-image
// settings after a decoration theme set them.
void LoadFrameTitleImages();
// Width of the start button (label, logo and margins).
int CalcStartButtonWidth();
// Spacing of the tray icons for the current taskbar sizes.
void UpdateTraySpacing();
