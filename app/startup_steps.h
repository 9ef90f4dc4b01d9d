// Start-up steps after the configuration was read: the screen areas, the
// icon sizes, the inotify watches and the power capabilities.
#pragma once

#include "core/power_capabilities.h"  // gCanStandby ... gCanRestart

// Logs the desktop size the configuration left. A desktop size that is not
// positive falls back to the screen (and so does the work area); otherwise
// the areas right of and below the primary screen are computed.
void SetAreasAtStart();

// Brings the icon-size settings to standard sizes; the tray icon size
// follows the taskbar height unless it is below the button height.
void NormalizeIconSettings();

// Opens the inotify descriptor when anything needs it and watches the
// folders and files whose changes are reloaded.
void StartInotifyWatches();
