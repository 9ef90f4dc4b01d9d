/*
 * Defines the two process-group ids, both 0 until a helper runs.
 */
#include "shell/icon.h"

pid_t gIconRenamePid = 0;
pid_t gOsdPid = 0;
