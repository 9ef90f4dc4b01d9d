/*
 * Holds the wallpaper change flag, which is false when the program starts.
 */
#include "config/pending_vars.h"

bool gWallPaperChanged = false;
