// The default pictures: the window icon for windows without one, the
// folder icons and the start button's icon.
#pragma once

class MzImage;

extern MzImage* gDefaultSmallIcon;
extern MzImage* gDefaultLargeIcon;
extern MzImage* gFolderSmallIcon;
extern MzImage* gFolderLargeIcon;
extern MzImage* gStartButtonIcon;

// Loads the configured icons, else the built-in pictures. With
// titleIconOnly only the start button's icon is loaded again.
void LoadDefaultIcons(bool titleIconOnly);
// Releases all five (the exit path).
void FreeDefaultIcons();
