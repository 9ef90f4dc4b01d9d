#include "widgets/pending_func.h"

#include "core/log.h"

// Without the dialog nobody can answer. A question with a countdown gets
// the answer its expiry would give; one that waits for the user counts as
// declined.
int AskConfirmDialog(const char* message, const char*, const char*, int timeout,
                     int defaultResult) {
    if (timeout == 0) {
        LogMessage("%s (no dialog available, not confirmed)", message ? message : "");
        return 1;
    }
    const int answer = defaultResult < 0 ? 0 : defaultResult;
    LogMessage("%s (no dialog available, default answer %d)", message ? message : "", answer);
    return answer;
}

void ShowErrorDialog(const char* message) { LogMessage("%s", message ? message : ""); }

int RunChoiceDialog(const char* title, const char* const*, const bool*, int, const char* const*,
                    const char*, int) {
    LogMessage("%s (no dialog available)", title ? title : "");
    return 0;
}

