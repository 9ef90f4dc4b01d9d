#include "core/power_capabilities.h"

bool gCanStandby = false, gCanSuspend = false, gCanHibernate = false, gCanStop = false,
     gCanRestart = false;
