// Least forms of helpers that launching and start-up call before their own
// code lands (environment setters of the window queries).
#pragma once

// setenv; with forActivation the D-Bus activation environment gets the
// variable too (its result is then returned).
bool SetEnvVar(const char* name, const char* value, bool overwrite, bool forActivation);
bool UnsetEnvVar(const char* name, bool forActivation);
// DISPLAY = name (overwriting, also for activation) unless ROOT_DISPLAY is set.
void SetDisplayEnv(const char* displayName);
