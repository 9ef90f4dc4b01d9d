// The two message boxes: a yes/no question and an error report with one
// button, each with an optional picture, one line of text and a countdown
// that can end it. One shared instance of each is kept and reused.
#pragma once
#include "widgets/system_dialog.h"

class MessageDialog : public SystemDialog {
public:
    ~MessageDialog() override;
    const char* GetMessage() const { return message; }
    // False for a null or empty text (nothing changes).
    bool SetMessage(const char* text);

    int bodyWidth = 0;
    int bodyHeight = 0;
    char* message = nullptr;
    MzImage* icon = nullptr;

protected:
    MessageDialog();
    // Builds the body: picture, text and buttons; centres it.
    void Build(const char* text, const char* const* labels, const int* results, int buttonCount,
               bool firstFocused);
    // Puts the buttons on their row for the current body width.
    void PlaceButtons();
    int ButtonY() const;
};

class ConfirmDialog : public MessageDialog {
public:
    ConfirmDialog(const char* message, const char* yesLabel, const char* noLabel);
    // 0 yes, 3 no, 1 Escape; the default result when the countdown ends.
    // timeout: 0 none, negative DefaultConfirmDialogTimeout.
    int Exec(int timeout, int defaultResult);
};

class ErrorDialog : public MessageDialog {
public:
    explicit ErrorDialog(const char* message);
    // 0 (button, Return, Space or countdown) or 1 (Escape).
    int Exec(int timeout);
};

extern ConfirmDialog* gConfirmDialog;
extern ErrorDialog* gErrorDialog;
// Deletes the shared dialogs (exit path and tests).
void FreeSharedDialogs();

// The shared confirmation dialog: 0 when the user took the first button,
// 3 for the second, 1 for Escape. Null labels keep the defaults (other
// labels get a dialog of their own). timeout is the countdown in seconds
// (0 none, negative the configured default) and defaultResult what its
// expiry answers (-1 counts as 0). Without a display, or while the shared
// dialog is already open, the question is logged and takes the answer its
// countdown would give (1 without a countdown).
int AskConfirmDialog(const char* message, const char* okLabel, const char* cancelLabel, int timeout,
                     int defaultResult);

// The shared error dialog with one button; the message is logged too.
void ShowErrorDialog(const char* message);
