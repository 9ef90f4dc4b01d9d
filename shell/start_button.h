// The start button at the start of the taskbar: the first button opens the
// start menu, the third the start-button menu. The root window's record
// holds it where a managed window holds its task button.
#pragma once
#include <string>

#include "shell/taskbar_button.h"

class Lumo;

class StartButton : public TaskbarButton {
public:
    StartButton(Lumo* owner, int width, bool shapeNow);
    ~StartButton() override;

    void Draw() override;
    void OnClick(int value) override;
    void OnPress(XButtonEvent* ev) override;
    void OnRelease(XButtonEvent* ev) override;
    void OnButton3Press(XButtonEvent* ev) override;
    void OnEnter() override;
    void DrawBackground() override;
    void DrawTitle() override;
    // The dashed focus rectangle of the pressed button.
    void DrawFocus();
    // The events the button takes while the start menu is closed.
    void SelectEvents();
};

// The width the start button wants: its icon, its title when it shows one.
int CalcStartButtonWidth();
// The start button's title: the catalogue's text unless the theme draws
// the title or NoStartButtonTitle is on (then empty).
std::string StartButtonTitle();
// The tooltip: the user name (at most 253 characters), ", ", the text (a
// built-in sentence when it is missing), all cut to 255 characters.
std::string StartButtonTooltip(const char* userName, const char* text);
