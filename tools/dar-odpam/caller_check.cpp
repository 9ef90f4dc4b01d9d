/*
 * Lets root pass before any lookup; for others an unknown name is refused just like somebody
 * else's account.
 */
#include "caller_check.h"

#include <pwd.h>

#include <cstdio>

bool CallerMayCheck(uid_t uid, const char* userName) {
    if (uid == 0) return true;
    struct passwd* pw = getpwnam(userName);
    if (pw == nullptr || pw->pw_uid != uid) {
        fprintf(stderr, "dar-odpam: user %s is not the caller (uid %u), refused\n", userName,
                static_cast<unsigned>(uid));
        return false;
    }
    return true;
}
