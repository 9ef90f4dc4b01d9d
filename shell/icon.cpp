#include "shell/icon.h"

List<Icon> gSelectedIcons;
pid_t gIconRenamePid = 0;
pid_t gOsdPid = 0;
