/*
 * Changes the process environment and, on request, passes the same variable to D-Bus activation.
 */
#include "core/env_vars.h"

#include <cstdlib>

#include "zordbus.h"

bool SetEnvVar(const char* name, const char* value, bool overwrite, bool forActivation) {
    if (!name || !value) return false;
    // When setenv fails, D-Bus is not told.
    if (setenv(name, value, overwrite ? 1 : 0) != 0) return false;
    return forActivation ? zor_dbus_setenv(name, value) : true;
}

bool UnsetEnvVar(const char* name, bool forActivation) {
    if (!name) return false;
    bool ok = unsetenv(name) == 0;
    return forActivation ? zor_dbus_setenv(name, "") : ok;
}

void SetDisplayEnv(const char* displayName) {
    const char* root = std::getenv("ROOT_DISPLAY");
    // An empty ROOT_DISPLAY counts as unset, so DISPLAY is still written.
    if (root && *root) return;
    if (displayName) SetEnvVar("DISPLAY", displayName, true, true);
}
