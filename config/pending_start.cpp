#include "config/pending_start.h"

// Will measure the start button; 0 leaves the start-button images as they are.
int CalcStartButtonWidth() { return 0; }
