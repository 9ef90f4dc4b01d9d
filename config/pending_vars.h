// Run-time change flags of settings whose owners are not written yet;
// defined in pending_vars.cpp.
#pragma once

// Run-time change flags read when the settings are written back: the
// wallpaper was replaced while running.
extern bool gWallPaperChanged;
