#include "services/keyboard_layout.h"

#include <cstdlib>

// The switcher does not change the keyboard yet: groups are only recorded.

KeyboardLayout* gKeyboardLayout = nullptr;

void KeyCombo::OnPress(KeyboardLayout* layout, KeySym sym, int unused) {
    (void)layout;
    (void)unused;
    bool all = true;
    for (int i = 0; i < kMaxKeys; ++i) {
        if (keys[i] && keys[i] == sym) pressed[i] = true;
        if (keys[i] && !pressed[i]) all = false;
    }
    if (keys[0] && all) allPressed = true;
}

bool KeyCombo::OnRelease(KeyboardLayout* layout, KeySym sym, bool mayRun) {
    bool any = false;
    for (int i = 0; i < kMaxKeys; ++i) {
        if (keys[i] && keys[i] == sym) pressed[i] = false;
        if (pressed[i]) any = true;
    }
    if (any || !allPressed) return false;
    allPressed = false;
    if (!mayRun || !layout) return false;
    layout->SetGroup(group);
    return true;
}

KeyboardLayout::KeyboardLayout() = default;

KeyboardLayout::~KeyboardLayout() {
    for (char*& n : names) {
        free(n);
        n = nullptr;
    }
}

void KeyboardLayout::SetGroup(uint32_t group) {
    if (group < 4) currentGroup = group;
}

void KeyboardLayout::ReadLayoutNames() {}

void SelectKeyEventsOnTree(Window window, bool pressOnly) {
    (void)window;
    (void)pressOnly;
}
