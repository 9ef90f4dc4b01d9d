// The locker panel: the full-screen window shown while the screen is
// locked. It collects the password from the keyboard, shows the prompts,
// the masked input, the clock and the failure message, and reports when the
// input is finished.
#pragma once
#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "core/rect.h"
#include "services/locker_canvas.h"
#include "services/locker_input.h"

class LockerCanvas;
class ScreenSaver;

class Panel {
public:
    // A panel without a window (the main loop's tests end their runs by it).
    Panel();
    // Builds the locker window for the owner; does not map it.
    explicit Panel(class ScreenSaver* owner);
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    void Open();
    void Close();
    void Redraw();
    void OnKeyPress(XKeyEvent* ev);
    void OnButtonPress(XButtonEvent* ev);
    void ResetInput();
    // The password typed so far (NUL-terminated wide characters).
    const wchar_t* GetPassword() const { return password.Data(); }
    bool IsInputDone() const { return inputDone; }
    // Shows the failure message, rings the bell and pauses the input for
    // the seconds (running the main loop nested).
    void ShowAuthFailure(int seconds);
    void OnFailureTimeout();
    void OnClockTimer();
    // The failure pause is running (its nested loop is on the stack).
    bool InPause() const { return pauseRunning; }
    // Blocks or unblocks the keys and buttons (the password check runs).
    void SetInputBlocked(bool blocked) { inputBlocked = blocked; }
    bool VirtualKeyboardStarted() const { return vkbdStarted; }
    // A line shown on the panel until cleared with an empty text (another
    // program holds the keyboard).
    void SetNotice(const std::string& text);

    Window window = 0;
    bool inputDone = false;

private:
    void DrawText(LockerFontSlot slot, const XColor& colour, int x, int y, const std::string& text,
                  const XColor& shadow, int dx, int dy);
    void ClearArea(const Rect& r);
    void DrawCursor(bool show);
    void DrawInput();
    void DrawLabels();
    void DrawClock();
    void ShowMessage(const std::string& text, const char* posX, const char* posY);
    void StartVirtualKeyboard();
    Rect TextBox(LockerFontSlot slot, int x, int y, const std::string& text) const;
    void SeparateTexts();
    bool TwoFields() const { return nameX != passX || nameY != passY; }
    bool HasClock() const;
    std::string MaskedText() const { return password.Mask(); }

    class ScreenSaver* owner = nullptr;
    std::unique_ptr<LockerCanvas> canvas;
    std::vector<Rect> screens;
    PasswordBuffer password;
    bool capsSeen = false;
    bool inputBlocked = false;
    bool pauseRunning = false;
    bool vkbdStarted = false;
    int panelX = 0, panelY = 0, panelW = 0, panelH = 0;
    int nameX = 0, nameY = 0, passX = 0, passY = 0;
    int inputDx = 1, inputDy = 1;
    int welcomeX = -1, welcomeY = -1, welcomeDx = 1, welcomeDy = 1;
    int userX = -1, userY = -1, userDx = 1, userDy = 1;
    int promptX = -1, promptY = -1;
    int msgDx = 1, msgDy = 1;
    std::string notice;
    std::string userName, welcome, passwordPrompt, userPrompt, failText, failCapsText;
    Rect vkbdArea, goArea, clockRects[4];
};
