// The PAM conversation of dar-odpam: every prompt is answered with the one
// password; informational and error messages get no answer and are not shown.
#pragma once
#include <security/pam_appl.h>

// `appdata` is the password (const char*).
int PamConversation(int count, const struct pam_message** messages, struct pam_response** responses,
                    void* appdata);

// Wipes and frees a response array of `count` entries.
void FreeResponses(struct pam_response* responses, int count);
