// The keyboard-layout switcher: XKB groups (or swapped keysym columns of an
// installed keymap), the layout names and the four switch-key combinations.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

class KeyboardLayout;

// A switch-key combination (up to four keys pressed together).
class KeyCombo {
public:
    static constexpr int kMaxKeys = 4;
    // Marks a key of the combination as pressed.
    void OnPress(KeyboardLayout* layout, KeySym sym, int unused);
    // Clears the key; when mayRun and the whole combination was pressed
    // and released, runs its group change and returns true.
    bool OnRelease(KeyboardLayout* layout, KeySym sym, bool mayRun);

    KeySym keys[kMaxKeys] = {0, 0, 0, 0};
    bool pressed[kMaxKeys] = {false, false, false, false};
    bool allPressed = false;
    uint32_t group = 0;  // the group this combination makes current
};

class KeyboardLayout {
public:
    KeyboardLayout();
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // Makes the group (0 to 3) current.
    void SetGroup(uint32_t group);
    // Reads the layout names again from _XKB_RULES_NAMES.
    void ReadLayoutNames();
    bool UsesXkb() const { return useXkb; }

    bool keyEventsOnAllWindows = false;  // set in the column-switching mode
    bool combosEnabled = false;
    KeyCombo combos[4];
    uint32_t currentGroup = 0;
    int32_t baseLayout = 0;
    bool useXkb = true;
    int xkbEventBase = 0;
    char* names[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Null while keyboard layouts are off.
extern KeyboardLayout* gKeyboardLayout;

// Selects key (and pointer-motion) events on the window and every window
// below it that has children, as far as the window's clients select them.
void SelectKeyEventsOnTree(Window window, bool pressOnly);
