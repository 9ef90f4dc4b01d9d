#include "widgets/pending_func.h"

#include <X11/Xatom.h>

#include <cstring>
#include <vector>

#include "core/globals.h"
#include "core/log.h"
#include "core/window_query.h"
#include "core/x_error_trap.h"
#include "widgets/choice_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/radio_button.h"
#include "wm/atoms.h"
#include "zorcore/messages.h"

// A question asked while the shared dialog is open cannot be shown in it:
// it is logged and takes the answer its countdown would give (declined
// when it has none).
static int AnswerUnasked(const char* message, int timeout, int defaultResult) {
    if (timeout == 0) {
        LogMessage("%s (dialog busy, not confirmed)", message ? message : "");
        return 1;
    }
    const int answer = defaultResult < 0 ? 0 : defaultResult;
    LogMessage("%s (dialog busy, default answer %d)", message ? message : "", answer);
    return answer;
}

// The shared dialog is the one whose loop runs (a timer of the main queue
// asked from inside it).
static bool Running(const Dialog* dialog) { return dialog && dialog == gRunningDialog; }

int AskConfirmDialog(const char* message, const char* okLabel, const char* cancelLabel, int timeout,
                     int defaultResult) {
    if (!gDisplay) return AnswerUnasked(message, timeout, defaultResult);
    InitDialogs();
    const char* text =
        message && *message
            ? message
            : GetZorWMMessage(12, "Some applications are still running.  Really exit?");
    SetRootCursor(0);
    if (okLabel || cancelLabel) {
        // Other labels than the shared dialog's: a dialog of its own.
        ConfirmDialog dialog(text, okLabel, cancelLabel);
        dialog.Show();
        return dialog.Exec(timeout, defaultResult);
    }
    if (gConfirmDialog && Running(gConfirmDialog))
        return AnswerUnasked(text, timeout, defaultResult);
    if (!gConfirmDialog)
        gConfirmDialog = new ConfirmDialog(text, nullptr, nullptr);
    else if (std::strcmp(text, gConfirmDialog->GetMessage()) != 0)
        gConfirmDialog->SetMessage(text);
    gConfirmDialog->Show();
    return gConfirmDialog->Exec(timeout, defaultResult);
}

void ShowErrorDialog(const char* message) {
    const char* text = message && *message ? message : " ";
    LogMessage("%s", text);
    if (!gDisplay) return;
    InitDialogs();
    if (gErrorDialog && Running(gErrorDialog)) return;
    SetRootCursor(0);
    if (!gErrorDialog)
        gErrorDialog = new ErrorDialog(text);
    else
        gErrorDialog->SetMessage(text);
    gErrorDialog->Show();
    gErrorDialog->Exec(-1);
}

int RunChoiceDialog(const char* title, const char* const* items, const bool* enabled, int count,
                    const char* const* icons, const char* iconContext, int iconSize) {
    if (!gDisplay || count <= 0 || !items) {
        LogMessage("%s (no choice offered)", title ? title : "");
        return 0;
    }
    InitDialogs();
    std::vector<const char*> contexts(static_cast<size_t>(count), iconContext);
    ChoiceDialog dialog(items, count, title, icons, icons ? contexts.data() : nullptr, iconSize,
                        icons ? count : 0);
    if (enabled)
        for (int i = 0; i < count && i < dialog.radioCount; ++i)
            dialog.radios[i]->enabled = enabled[i];
    // The first choice offered is the first enabled one.
    if (enabled && dialog.setCount > 0 && dialog.radioCount > 0 && !dialog.radios[0]->enabled) {
        RadioSet* set = dialog.sets[0];
        for (int i = 0; i < dialog.radioCount; ++i) {
            if (!dialog.radios[i]->enabled) continue;
            set->selected->state = 0;
            set->selected = dialog.radios[i];
            dialog.radios[i]->state |= kRadioSelected;
            break;
        }
    }
    SetRootCursor(0);
    dialog.Show();
    return dialog.Exec();
}

