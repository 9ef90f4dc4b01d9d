// Setting and removing environment variables of the process; asked to, the
// same change goes into the D-Bus activation environment, so that programs
// started through D-Bus see it too.
#pragma once

// setenv; with forActivation the D-Bus activation environment gets the
// variable too (its result is then returned).
bool SetEnvVar(const char* name, const char* value, bool overwrite, bool forActivation);
// unsetenv; with forActivation the variable is set to the empty text in the
// D-Bus activation environment (its result is then returned).
bool UnsetEnvVar(const char* name, bool forActivation);
// DISPLAY = name (overwriting, also for activation) unless ROOT_DISPLAY is set.
void SetDisplayEnv(const char* displayName);
