/*
 * Holds the switch that decides whether ReportError returns or restarts at once.
 */
#include "config/rc_restore_switch.h"

bool gRestoreRcOnError = true;
