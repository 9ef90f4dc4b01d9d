/*
 * Answers the messages PAM sends during a transaction. The array starts zeroed, prompts get a copy
 * of the password, and other known messages leave their entry null. On an error FreeResponses
 * wipes and releases what was filled so far; on success the array passes to the caller, who must
 * free it.
 */
#include "pam_conversation.h"

#include <stdlib.h>
#include <string.h>

// Null entries are skipped, so a partly filled array is fine. The text is wiped before it is
// freed, while its length can still be read.
void FreeResponses(struct pam_response* responses, int count) {
    if (responses == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (responses[i].resp != nullptr) {
            explicit_bzero(responses[i].resp, strlen(responses[i].resp));
            free(responses[i].resp);
        }
    }
    free(responses);
}

int PamConversation(int count, const struct pam_message** messages, struct pam_response** responses,
                    void* appdata) {
    if (count <= 0) return PAM_BUF_ERR;
    auto* out = static_cast<struct pam_response*>(calloc(count, sizeof(struct pam_response)));
    if (out == nullptr) return PAM_BUF_ERR;
    const char* password = static_cast<const char*>(appdata);
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
            case PAM_PROMPT_ECHO_OFF:
            case PAM_PROMPT_ECHO_ON:
                out[i].resp = strdup(password != nullptr ? password : "");
                if (out[i].resp == nullptr) {
                    FreeResponses(out, count);
                    return PAM_BUF_ERR;
                }
                break;
            case PAM_ERROR_MSG:
            case PAM_TEXT_INFO:
                break;
            default:
                FreeResponses(out, count);
                return PAM_CONV_ERR;
        }
    }
    if (responses == nullptr) {
        // Some modules send messages without a place for answers; that is
        // fine as long as nothing had to be answered.
        bool answered = false;
        // Worked out before the array is freed. One prompt among several notices is enough to make
        // the call fail.
        for (int i = 0; i < count; ++i) answered = answered || out[i].resp != nullptr;
        FreeResponses(out, count);
        return answered ? PAM_CONV_ERR : PAM_SUCCESS;
    }
    *responses = out;
    return PAM_SUCCESS;
}
