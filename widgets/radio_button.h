// Radio buttons and radio sets: the one-of-many controls of the system
// dialogs. A radio set groups consecutive radio buttons so that exactly one
// of them is selected.
#pragma once
#include <X11/Xlib.h>

class MzImage;
class RadioSet;

constexpr int kRadioPressed = 1;
constexpr int kRadioSelected = 2;

class RadioButton {
public:
    RadioButton(Window parent, int x, int y, const char* label, int font, int value, bool enabled);
    ~RadioButton();
    RadioButton(const RadioButton&) = delete;
    RadioButton& operator=(const RadioButton&) = delete;

    void Draw(bool withLabel);
    // The pointer loop of a button-1 press; the selection changes when the
    // button is released over it.
    void OnPress(XButtonEvent* ev);
    void Map();

    Window window = 0;
    int x = 0;
    int y = 0;
    int state = 0;
    const char* label = nullptr;
    int font = 0;
    int value = -1;
    int markY = 0;
    int baselineY = 0;
    int textX = 0;
    int textTop = 0;
    int textWidth = 0;
    int textHeight = 0;
    int width = 0;
    int height = 0;
    RadioSet* set = nullptr;
    MzImage* backgroundImage = nullptr;
    bool enabled = true;
};

class RadioSet {
public:
    // Takes the buttons (deleting them with the set); selects the last one
    // whose value is defaultId, else the first.
    RadioSet(RadioButton* const* buttons, int count, int id, int defaultId);
    ~RadioSet();
    RadioSet(const RadioSet&) = delete;
    RadioSet& operator=(const RadioSet&) = delete;

    void Map();
    int GetSelectedId() const;
    // Moves the selection to the next or previous enabled button (wrapping)
    // and returns its value; -1 and no change when there is none.
    int MoveSelection(bool forward);

    RadioButton** buttons = nullptr;
    int count = 0;
    RadioButton* selected = nullptr;
    int id = -1;
};

// The radio button of a window, or null.
RadioButton* FindRadioButton(Window w);
// Frees the shared colours of the marks (exit path).
void FinishRadioButtons();
