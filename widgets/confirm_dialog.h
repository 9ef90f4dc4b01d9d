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
