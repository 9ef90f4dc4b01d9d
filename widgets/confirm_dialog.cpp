/*
 * Shows modal questions and error messages with an optional picture, one text and one or two
 * buttons, and returns the user's answer. MessageDialog does the layout; the derived constructors
 * load the picture, call Build and set the title, and their Exec runs the event loop.
 * AskConfirmDialog and ShowErrorDialog keep one shared dialog each, created on first use and given
 * a new text later, so every Exec must leave it ready for the next question. A request made while
 * the shared dialog is already running is logged instead of shown.
 */
#include "widgets/confirm_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "config/variables.h"
#include "core/cursors.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "services/sound.h"
#include "widgets/button.h"
#include "widgets/dialog.h"
#include "widgets/font_slots.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/text_draw.h"
#include "wm/desktop.h"
#include "zorcore/messages.h"

ConfirmDialog* gConfirmDialog = nullptr;
ErrorDialog* gErrorDialog = nullptr;

// Clearing the pointers lets a later question create its dialog again.
void FreeSharedDialogs() {
    delete gConfirmDialog;
    gConfirmDialog = nullptr;
    delete gErrorDialog;
    gErrorDialog = nullptr;
}

MessageDialog::MessageDialog() : SystemDialog(Rect{0, 0, 1, 1}) {
    countdown = 0;
    bodyHeight = std::max(gDialogButtonHeight, 90);
}

MessageDialog::~MessageDialog() {
    std::free(message);
    ReleaseImage(&icon);
}

// The buttons sit 5 pixels above the lower edge: a body of 90 with buttons 28 high puts them at
// 57.
int MessageDialog::ButtonY() const { return bodyHeight - gDialogButtonHeight - 5; }

// A negative timeout selects the configured default. Zero stays zero and means no countdown.
static int TimeoutSeconds(int timeout) {
    return timeout < 0 ? DefaultConfirmDialogTimeout : timeout;
}

static void CentreBody(SystemDialog* dialog, int width, int height) {
    const int screenW = DisplayWidth(gDisplay, gScreen);
    const int screenH = DisplayHeight(gDisplay, gScreen);
    // X refuses windows of zero width or height, hence the minimum of 1. A body larger than the
    // screen gets a negative position and sticks out evenly on both sides.
    dialog->MoveResize(Rect{(screenW - width) / 2, (screenH - height) / 2,
                            static_cast<uint32_t>(std::max(1, width)),
                            static_cast<uint32_t>(std::max(1, height))});
}

// The picture must be loaded before this is called, since it decides the width and where the text
// starts. The items live on the stack for this call only, and the arrays have room for a picture,
// a text and two buttons; further labels are ignored.
void MessageDialog::Build(const char* text, const char* const* labels, const int* results,
                          int count, bool firstFocused) {
    message = strdup(text ? text : "");
    const int textWidth = GetTextWidth(FONT_DIALOG, message);
    DialogItem iconItem, textItem, buttonItems[2];
    DialogItem* items[4];
    int n = 0;
    int textX = 73;
    bodyWidth = 0;
    if (icon) {
        iconItem.type = kItemIcon;
        iconItem.x = 21;
        iconItem.y = 17;
        iconItem.width = iconItem.height = 48;
        iconItem.image = icon;
        items[n++] = &iconItem;
        bodyWidth += 96;
    }
    // A text 200 wide makes a body of 306 with the picture and 210 without it. In the second case
    // the text starts at (210 - 200) / 2 = 5.
    bodyWidth += textWidth + 10;
    if (!icon) textX = (bodyWidth - textWidth) / 2;
    textItem.type = kItemText;
    textItem.x = textX;
    textItem.y = 20;
    textItem.text = message;
    items[n++] = &textItem;
    for (int i = 0; i < count && i < 2; ++i) {
        buttonItems[i].type = kItemButton;
        buttonItems[i].id = results[i];
        buttonItems[i].width = gDialogButtonWidth;
        buttonItems[i].height = gDialogButtonHeight;
        buttonItems[i].text = labels[i];
        buttonItems[i].focused = i == 0 && firstFocused;
        items[n++] = &buttonItems[i];
    }
    CreateItems(items, n);
    // The button items carry no position; PlaceButtons supplies it once CreateItems has made the
    // buttons and bodyWidth is final.
    PlaceButtons();
    CentreBody(this, bodyWidth, bodyHeight);
}

void MessageDialog::PlaceButtons() {
    const int y = ButtonY();
    const uint32_t w = static_cast<uint32_t>(gDialogButtonWidth);
    const uint32_t h = static_cast<uint32_t>(gDialogButtonHeight);
    if (buttonCount == 1) {
        MoveResizeButton(0, Rect{bodyWidth / 2 - gDialogButtonWidth / 2, y, w, h});
    } else if (buttonCount == 2) {
        // The pair leaves a gap of 4 around the middle: in a body 300 wide, buttons of 88 start at
        // 60 and 152. A single button would start at 106.
        MoveResizeButton(0, Rect{bodyWidth / 2 - gDialogButtonWidth - 2, y, w, h});
        MoveResizeButton(1, Rect{bodyWidth / 2 + 2, y, w, h});
    }
}

// Returns true when the dialog shows the given text, also when it did so already. A null or empty
// text is refused and the old one stays.
bool MessageDialog::SetMessage(const char* text) {
    if (!text || !*text) return false;
    if (message && std::strcmp(text, message) == 0) return true;
    char* copy = strdup(text);
    if (!copy) return false;
    if (!SetText(copy, 0)) {
        std::free(copy);
        return false;
    }
    // The old string is freed only after SetText has accepted the copy; if it refuses, the copy is
    // freed and the message is unchanged.
    std::free(message);
    message = copy;
    // The same sum as in Build. A change of at most 2 pixels keeps the body as it is and only
    // repaints the text.
    const int width = GetTextWidth(FONT_DIALOG, message) + 10 + (icon ? 96 : 0);
    if (std::abs(width - bodyWidth) <= 2) {
        if (window) XClearArea(gDisplay, window, 0, 0, 0, 0, True);
        return true;
    }
    bodyWidth = width;
    // Without a picture the text stays centred in its body.
    if (!icon && textCount > 0) texts[0].x = (bodyWidth - (width - 10)) / 2;
    CentreBody(this, bodyWidth, bodyHeight);
    PlaceButtons();
    // A width and height of 0 clear the whole window, and True asks for an Expose event, so the
    // repaint happens through the event loop.
    if (window) XClearArea(gDisplay, window, 0, 0, 0, 0, True);
    return true;
}

ConfirmDialog::ConfirmDialog(const char* text, const char* yesLabel, const char* noLabel) {
    icon = LoadIconImage("dialog-question", gDialogTimer, 48, "Status", false);
    const char* labels[2] = {yesLabel ? yesLabel : GetZorWMMessage(2, "Yes"),
                             noLabel ? noLabel : GetZorWMMessage(3, "No")};
    // Yes gives 0 and No gives 3, which keeps No apart from the result 1 that Exec also accepts.
    const int results[2] = {0, 3};
    Build(text ? text : GetZorWMMessage(12, "Some applications are still running.  Really exit?"),
          labels, results, 2, true);
    SetTitle(GetZorWMMessage(9, "Confirm"));
}

int ConfirmDialog::Exec(int timeout, int defaultResult) {
    // Every question starts with the focus on Yes, whatever the last one
    // ended with.
    if (GetFocusedResult() != 0 && buttonCount > 0) {
        for (int i = 0; i < buttonCount; ++i) buttons[i]->SetFocus(i == 0, true);
    }
    const int seconds = TimeoutSeconds(timeout);
    // A default result of -1 makes the countdown start with 0, the result of Yes.
    if (timeout != 0 && seconds > 0)
        StartCountdown(seconds, defaultResult == -1 ? 0 : defaultResult);
    int r = -1;
    for (;;) {
        r = EventLoop();
        if (r == kDialogForward || r == kDialogBackward) {
            // With two buttons a step either way reaches the other one, so both directions use the
            // same call.
            FocusNextButton(true);
            continue;
        }
        if (r == 0 || r == 1 || r == 3) break;
    }
    // Return, Space and the countdown answer with the focused button; a
    // click answers with the button clicked.
    if (r == 0 && !resultByClick) {
        // With the focus on No, Return ends the loop with 0 and the answer becomes 3. A click on
        // Yes has resultByClick set and stays 0.
        const int focused = GetFocusedResult();
        if (focused != -1) r = focused;
    }
    // The shared dialog is used again, so a click must not carry over into the next question.
    resultByClick = false;
    if (timeout != 0) StopCountdown();
    Hide();
    return r;
}

ErrorDialog::ErrorDialog(const char* text) {
    icon = LoadIconImage("dialog-warning", gDialogTimer, 48, "Status", false);
    // The second picture is tried when the themed one is missing. If neither loads, Build lays out
    // the text alone.
    if (!icon) icon = LoadIconImage("important.xpm", gDialogTimer, 0, nullptr, false);
    const char* labels[1] = {GetZorWMMessage(2, "Ok")};
    const int results[1] = {0};
    Build(text, labels, results, 1, false);
    SetTitle(GetZorWMMessage(10, "Error"));
}

int ErrorDialog::Exec(int timeout) {
    PlaySound(ErrorDialogSound, false);
    gDesktop.RedrawIcons();
    const int seconds = TimeoutSeconds(timeout);
    if (timeout != 0 && seconds > 0) StartCountdown(seconds, 0);
    int r = -1;
    do {
        r = EventLoop();
    } while (r != 0 && r != 1);
    resultByClick = false;
    if (timeout != 0) StopCountdown();
    Hide();
    return r;
}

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
    SetRootCursor(kArrowCursor);
    if (okLabel || cancelLabel) {
        // Other labels than the shared dialog's: a dialog of its own.
        ConfirmDialog dialog(text, okLabel, cancelLabel);
        dialog.Show();
        return dialog.Exec(timeout, defaultResult);
    }
    // Tested before SetMessage, which would otherwise replace the text of the question still
    // waiting for its answer.
    if (gConfirmDialog && Running(gConfirmDialog))
        return AnswerUnasked(text, timeout, defaultResult);
    if (!gConfirmDialog)
        gConfirmDialog = new ConfirmDialog(text, nullptr, nullptr);
    else if (std::strcmp(text, gConfirmDialog->GetMessage()) != 0)
        gConfirmDialog->SetMessage(text);
    gConfirmDialog->Show();
    return gConfirmDialog->Exec(timeout, defaultResult);
}

// Launch failures that are not quiet get the error dialog.
static const bool kReportsLaunchErrors = (gLaunchErrorReporter = ShowErrorDialog, true);

void ShowErrorDialog(const char* message) {
    // SetMessage refuses an empty text and would leave the previous error showing, so a blank
    // takes its place.
    const char* text = message && *message ? message : " ";
    // Logged before the checks below, so the message is recorded even when no dialog can be shown.
    LogMessage("%s", text);
    if (!gDisplay) return;
    InitDialogs();
    if (gErrorDialog && Running(gErrorDialog)) return;
    SetRootCursor(kArrowCursor);
    if (!gErrorDialog)
        gErrorDialog = new ErrorDialog(text);
    else
        gErrorDialog->SetMessage(text);
    gErrorDialog->Show();
    // Blocks until the dialog is answered; -1 selects the configured default timeout.
    gErrorDialog->Exec(-1);
}
