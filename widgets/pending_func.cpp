#include "widgets/pending_func.h"

#include "core/log.h"

// Without the dialog nobody can confirm: the question counts as declined.
int AskConfirmDialog(const char* message, const char*, const char*) {
    LogMessage("%s (no dialog available, not confirmed)", message ? message : "");
    return 1;
}

void ShowErrorDialog(const char* message) { LogMessage("%s", message ? message : ""); }

int RunChoiceDialog(const char* title, const char* const*, const bool*, int, const char* const*,
                    const char*, int) {
    LogMessage("%s (no dialog available)", title ? title : "");
    return 0;
}
