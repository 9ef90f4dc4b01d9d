// The three title-bar buttons of a managed window: minimise, maximise or
// restore, and close. They draw from the decoration theme or, without one,
// a built-in glyph on a bevelled face, and switch between four kinds.
#pragma once
#include "widgets/button.h"

class Lumo;

enum FrameButtonKind {
    FB_MINIMIZE = 0,
    FB_MAXIMIZE = 1,
    FB_CLOSE = 2,
    FB_RESTORE = 3,
};
constexpr int kFrameButtonKinds = 4;

class FrameButton : public Button {
public:
    // kind: the button's first kind, whose theme picture it is created with
    // (of the look its frame is created in).
    FrameButton(Lumo* owner, Window parent, const Rect& r, int kind);
    ~FrameButton() override;

    // Fills the shared image tables from the theme or the built-in glyphs
    // (start-up, and after the theme changed).
    static void Initialize();
    // Releases the shared tables (exit path).
    static void Release();

    void Draw() override;
    // Before the button is first mapped: gives it the background of the
    // look it will be exposed in, so that its exposure needs nothing.
    void PresetLook(bool active);
    void OnPress(XButtonEvent* ev) override;
    void SetHighlight(int value) override;
    virtual void SetKind(int kind);
    // The kind whose table entry the button shows, -1 for none.
    int GetKind() const;

    MzImage* kindImage = nullptr;
    Lumo* owner = nullptr;
};

class FrameButton1 : public FrameButton {
public:
    FrameButton1(Lumo* owner, Window parent, const Rect& r);
    void OnClick(int value) override;
};

class FrameButton2 : public FrameButton {
public:
    FrameButton2(Lumo* owner, Window parent, const Rect& r);
    void OnClick(int value) override;
};

class FrameButton3 : public FrameButton {
public:
    FrameButton3(Lumo* owner, Window parent, const Rect& r);
    void OnClick(int value) override;
};

// The glyph rows of a kind (12 x 10, "#" black, "." transparent).
const char* const* FrameButtonGlyph(int kind);

// Sets the face of a frame button (null ignored): 1 maximise, 3 restore.
void SetFrameButtonKind(FrameButton* button, int kind);
