// Run-time change of one setting by its rc keyword.
#pragma once

// Returns 1 when the setting was changed, 0 otherwise.
int UpdateValue(const char* key, const char* value);
