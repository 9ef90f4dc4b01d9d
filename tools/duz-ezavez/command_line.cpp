#include "command_line.h"

#include <cstring>

bool JoinCommandLine(int count, char* const* args, char* out) {
    size_t len = 0;
    out[0] = '\0';
    for (int i = 0; i < count; ++i) {
        size_t argLen = strlen(args[i]);
        // Room for this argument, the blank or newline after it and the NUL.
        if (len + argLen + 2 > kCommandLineMax) return false;
        memcpy(out + len, args[i], argLen);
        len += argLen;
        out[len++] = i + 1 < count ? ' ' : '\n';
    }
    out[len] = '\0';
    return true;
}
