/*
 * Runs a PAM transaction from start to end and reduces it to a yes or no. The variable step holds
 * the text of the first failure; once set, the later steps are skipped, and it decides both the
 * logging and the result. PAM gets the password as a pointer for the conversation, so the buffer
 * has to stay intact until the account check is over.
 */
#include "pam_check.h"

#include <stdlib.h>
#include <string.h>

#include <cstdio>

#include "pam_conversation.h"

namespace {

// The service whose stack (/etc/pam.d/dar-od) checks the locker's password.
const char kServiceName[] = "dar-od";

void LogFailure(pam_handle_t* pamh, int status, const char* what) {
    fprintf(stderr, "dar-odpam: %s: %s\n", what, pam_strerror(pamh, status));
}

}  // namespace

bool CheckPassword(const char* userName, char* password) {
    struct pam_conv conv = {PamConversation, password};
    pam_handle_t* pamh = nullptr;
    int status = pam_start(kServiceName, userName, &conv, &pamh);
    if (status != PAM_SUCCESS) {
        explicit_bzero(password, strlen(password));
        LogFailure(pamh, status, "pam_start error");
        if (pamh != nullptr) pam_end(pamh, status);
        return false;
    }
    const char* display = getenv("DISPLAY");
    const char* step = nullptr;
    if (display != nullptr && display[0] != '\0') {
        status = pam_set_item(pamh, PAM_TTY, display);
        if (status != PAM_SUCCESS) step = "pam_set_item error";
    }
    if (step == nullptr) {
        status = pam_authenticate(pamh, 0);
        if (status != PAM_SUCCESS) step = "pam_authenticate failed";
    }
    if (step == nullptr) {
        status = pam_acct_mgmt(pamh, 0);
        if (status != PAM_SUCCESS) step = "pam_acct_mgmt failed";
    }
    // No step after this one talks to the user: the password is not needed
    // any more.
    explicit_bzero(password, strlen(password));
    // Logged before pam_end, because the message is looked up with the handle that pam_end
    // releases.
    if (step != nullptr) LogFailure(pamh, status, step);
    pam_end(pamh, step == nullptr ? PAM_SUCCESS : status);
    return step == nullptr;
}
