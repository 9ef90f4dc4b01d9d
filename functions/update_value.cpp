#include "functions/update_value.h"

#include "core/log.h"

int UpdateValue(const char* key, const char* value) {
    if (!key || !*key) return 0;
    LogMessage("UpdateValue: '%s' can't be changed at run time yet", key);
    return 0;
}
