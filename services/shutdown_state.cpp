/*
 * Defines the shared exit state; initially nothing is queued or hooked.
 */
#include "services/shutdown_state.h"

int32_t gAfterLockFunction = 0;
std::string gShutdownCommand;
int (*gAfterLockFunctionHook)() = nullptr;
