#include "config/pending_start.h"

// Will read folder 4 (and the application folders) into the start menu.
void LoadStartMenu() {}
// Will read folder 6 into the desktop item list.
void LoadDesktopFolder() {}
// Will read folder 17 into the toolbar item list.
void LoadToolbarFolder() {}
// Will reload the title images of the frame look; the frames draw without them.
void LoadFrameTitleImages() {}
// Will measure the start button; 0 leaves the start-button images as they are.
int CalcStartButtonWidth() { return 0; }
// Will lay out the tray icons again.
void UpdateTraySpacing() {}
