// The push button: one X window with a bevel or theme images, a tooltip, a
// pressed and a highlight state, driven by the input events through its
// virtual operations. StringButton is the text button of the dialogs.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "core/rect.h"

class MzImage;
class Tooltip;

class Button {
public:
    // bitGravity: where the window's contents stay when it is resized.
    // background: a picture the window is created with (else the button
    // colour).
    Button(Window parent, const Rect& r, int bitGravity = ForgetGravity, Pixmap background = None);
    virtual ~Button();
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    // Creates gButtonContext (start-up).
    static void Initialize();

    virtual void Map();
    virtual void Unmap();
    virtual void Draw();
    virtual void MoveResize(const Rect& r);
    virtual void SetImage(MzImage* newImage, int offsetX, int offsetY);
    virtual void SetPressedImage(MzImage* newImage, int offsetX, int offsetY);
    virtual void OnClick(int value) = 0;
    virtual void OnPress(XButtonEvent* ev);
    // A click only for a release inside the button within DoubleClickTime
    // of the press.
    virtual void OnRelease(XButtonEvent* ev);
    virtual void OnButton3Press(XButtonEvent* ev);
    virtual void OnEnter();
    virtual void OnLeave();
    virtual void OnMotion(XMotionEvent* ev, int pressX, int pressY);
    virtual void RestartTooltip();
    virtual void SetHighlight(int value);
    virtual void ApplyShape();

    // Whether the root position lies inside the button's window.
    bool IsInside(const XButtonEvent* ev) const;
    // Draws the button for an exposure of its window, whose background the
    // server has painted already.
    void DrawExposed();

    Window parent = 0;
    Window window = 0;
    Rect rect;
    int32_t pressed = 0;
    Time pressTime = 0;
    MzImage* image = nullptr;
    MzImage* pressedImage = nullptr;
    Tooltip* tooltip = nullptr;
    uint8_t highlight = 0;
    int32_t themePart = -1;
    bool shaped = false;
    bool mapped = false;

protected:
    // Set the window's background to the picture's pixmap or to a plain
    // colour unless it has it already; true when it was set.
    bool ShowBackground(const MzImage* picture);
    bool ShowBackgroundPixel(unsigned long pixel);
    // Draw runs for an exposure (DrawExposed).
    bool exposing = false;

private:
    // The background last set through the two above (the window starts
    // with the plain ButtonColor).
    unsigned long background_ = 0;
    bool backgroundIsPixel_ = true;
};

class StringButton : public Button {
public:
    StringButton(Window parent, const Rect& r, const char* label, int fontSlot, int result,
                 bool focused);
    ~StringButton() override = default;

    void Draw() override;
    void OnClick(int value) override;
    // Owns the pointer until the press ends: a release inside clicks, however
    // late; leaving ends the press without a click.
    void OnPress(XButtonEvent* ev) override;
    void SetFocus(bool f, bool redraw);
    bool IsFocused() const { return focused; }
    // One turn of the press loop; true when the loop ends.
    bool HandlePressEvent(const XEvent& e);

    const char* label = nullptr;
    int32_t fontSlot = 0;
    int32_t result = 0;
    bool clicked = false;
    bool focused = false;
};

extern XContext gButtonContext;

// The button of a button window, or null.
Button* ButtonOf(Window w);
