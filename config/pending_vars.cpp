#include "config/pending_vars.h"

// Without the theme import nothing is taken from Qt: the rc files' own
// fonts and colours stay.
int ImportQtSettings(int paletteMode, int fontMode, bool force) { return 0; }

bool gWallPaperChanged = false;
bool gClockMessageFormatChanged = false;
