// The text push button of the dialogs: a bevelled window with a label (its
// mnemonic underlined), a dashed focus rectangle, and a pointer loop that
// owns the pointer while the button is held.
#pragma once
#include <X11/Xlib.h>

#include "core/rect.h"

class MzImage;

class DialogButton {
public:
    DialogButton(Window parent, const Rect& rect, const char* label, int fontSlot, int result,
                 bool focused);
    ~DialogButton();
    DialogButton(const DialogButton&) = delete;
    DialogButton& operator=(const DialogButton&) = delete;

    void Map();
    void Draw();
    void MoveResize(const Rect& r);
    // The dialog picture rolled by the button's position (normal and pressed).
    void SetImages(MzImage* image, MzImage* pressedImage);
    void SetFocus(bool on, bool redraw) {
        focused = on;
        if (redraw) Draw();
    }
    bool IsFocused() const { return focused; }
    // Runs the press loop after a button-1 press; true when the button was
    // released inside it (a click).
    bool OnPress(XButtonEvent* ev);

    Window parent = 0;
    Window window = 0;
    Rect rect{};
    int pressed = 0;
    const char* label = nullptr;
    int fontSlot = 0;
    int result = -1;
    bool focused = false;
    MzImage* image = nullptr;
    MzImage* pressedImage = nullptr;
};

// The button of a window, or null.
DialogButton* FindDialogButton(Window w);
