// One PAM transaction of the service "dar-od": authenticate the user with the
// given password and check the account.
#pragma once

// The password (writable: it is wiped in place as soon as PAM is done with
// it). Returns true when both steps succeeded; a failing step is logged to
// standard error.
bool CheckPassword(const char* userName, char* password);
