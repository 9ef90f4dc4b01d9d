// Who may have a password checked: root for anyone, everyone else only for
// the account they run as, so the program cannot be used to guess the
// passwords of other users.
#pragma once
#include <sys/types.h>

// True when a caller with real user id `uid` may check the password of
// `userName`.
bool CallerMayCheck(uid_t uid, const char* userName);
