/*
 * Converts between opacity percentages and 32-bit values in which 0xFFFFFFFF is fully opaque.
 */
#include "config/opacity.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/log.h"

uint32_t ParseOpacity(const char* text) {
    uint32_t n = static_cast<uint32_t>(std::strtol(text ? text : "", nullptr, 10));
    // The unsigned cast turns -1 into 4294967295, so it is caught here too.
    if (n > 100) {
        LogMessage("'%s' is not a opacity [0-100], assume fully opaque (100)", text ? text : "");
        return 0xFFFFFFFFu;
    }
    // 50 gives 2147483647, the fraction being cut off.
    return static_cast<uint32_t>(std::trunc(n / 100.0 * 4294967295.0));
}

void FormatOpacity(uint32_t opacity, char* buffer, size_t size) {
    unsigned p = static_cast<unsigned>(std::trunc(opacity * 100.0 / 4294967295.0));
    if (p > 100) {
        LogMessage("'%u' is not a opacity [0-100], assume fully opaque (100)", p);
        p = 100;
    }
    if (buffer && size) std::snprintf(buffer, size, "%u", p);
}
