// The base of dar-od's own modal dialogs: one top-level window, a title, a
// seconds countdown that can end the dialog by itself, and the modal loop
// that reads the X connection while the dialog is open.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "core/rect.h"

class MzImage;

// Results 5 and 6 of the modal loop ask the caller to move the focus or the
// selection forward or backward and to run the loop again.
constexpr int kDialogForward = 5;
constexpr int kDialogBackward = 6;

class Dialog {
public:
    explicit Dialog(const Rect& rect);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    virtual void Show();
    virtual void Hide();
    virtual void DrawTitle() {}
    virtual void DrawItems() {}
    virtual int EventLoop();
    virtual bool OnExpose(Window) { return false; }
    virtual int OnButtonPress(XButtonEvent*) { return -1; }
    virtual int OnKey(unsigned char) { return -1; }
    virtual void ShowCountdown(bool remove);
    virtual void StartCountdown(int64_t seconds, int result);
    virtual void StopCountdown();
    virtual void OnCountdownTimer();

    void MoveResize(const Rect& r);
    void SetTitle(const char* text);
    // True for the windows whose events the modal loop takes (the dialog's
    // own and those of its controls).
    virtual bool OwnsWindow(Window w) const { return w == window; }

    Window window = 0;
    Rect rect{};
    char* title = nullptr;
    int64_t countdown = -1;
    int result = -1;
    int countdownResult = -1;
    // The root's active window before Show, written back by Hide.
    Window previousActive = 0;
};

// Prepares what every dialog shares (the dialog timer queue, the dialog
// picture, the standard button size). Safe to call again: only the first
// call does anything until FinishDialogs.
void InitDialogs();
// Releases the dialog picture (exit path and tests).
void FinishDialogs();
// The modal loop that is running, or null.
extern Dialog* gRunningDialog;
inline bool IsModalDialogRunning() { return gRunningDialog != nullptr; }

extern MzImage* gDialogImage;
extern int gDialogButtonWidth;
extern int gDialogButtonHeight;
