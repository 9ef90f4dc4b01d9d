/*
 * Storage for the exit hooks; while one is null, its inline caller does nothing.
 */
#include "core/exit_hooks.h"

bool gRootObjectsReady = false;
ExitHooks gExitHooks;
