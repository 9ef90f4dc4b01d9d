// Key bindings: a key code and modifier mask mapped to a function number or
// to a command line, in three lists (global, menu and pager keys).
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

class Menu;
class IconMenu;

class ShortCutKey {
public:
    ShortCutKey(uint32_t keycode, uint32_t mods, uint32_t function);
    // A command binding (function 93); the text belongs to the caller.
    ShortCutKey(uint32_t keycode, uint32_t mods, const char* command);

    // Grabs the key with its modifiers, and again with Lock and NumLock.
    void GrabKey(Window w) const;
    void UngrabKey(Window w) const;
    // True when the key matched and the binding handled it.
    bool Matches(uint32_t keycode, uint32_t state) const;
    bool Exec(uint32_t keycode, uint32_t state, Menu* menu);
    bool ExecIcon(uint32_t keycode, uint32_t state, IconMenu* iconMenu);

    uint32_t keycode;
    uint32_t mods;
    uint32_t function;
    const char* command;
    ShortCutKey* next = nullptr;
};

class ShortCutKeyList {
public:
    // Starts empty; reads the display's key-code range.
    ShortCutKeyList();
    ~ShortCutKeyList();
    ShortCutKeyList(const ShortCutKeyList&) = delete;
    ShortCutKeyList& operator=(const ShortCutKeyList&) = delete;

    // One binding for every key code whose first keysym is the keysym.
    void AddKeysym(KeySym keysym, uint32_t mods, uint32_t function);
    ShortCutKey* AddFunction(uint32_t keycode, uint32_t mods, uint32_t function);
    ShortCutKey* AddCommand(uint32_t keycode, uint32_t mods, const char* command);
    // Hands a new[] command text of this list's bindings to the list, which
    // releases it with itself (several bindings may share one text).
    void KeepCommandText(char* text);

    bool Exec(uint32_t keycode, uint32_t state, Menu* menu);
    bool ExecIcon(uint32_t keycode, uint32_t state, IconMenu* iconMenu);

    // Desktop-icon bindings that act on the selection are not grabbed.
    void GrabKeys(Window w) const;
    void UngrabKeys(Window w) const;

    int32_t minKeycode = 8;
    int32_t maxKeycode = 255;
    ShortCutKey* head = nullptr;
    ShortCutKey* lastMatched = nullptr;

private:
    std::vector<char*> keptTexts_;
};

extern ShortCutKeyList* gShortcutKeys;
extern ShortCutKeyList* gMenuShortcutKeys;
extern ShortCutKeyList* gPagerShortcutKeys;

// Key code and full modifier state of the binding that last started the
// window switcher (56, 57) or closed the maximised pager (132).
extern uint32_t gSwitcherKeycode;
extern uint32_t gSwitcherKeyState;

// Start-up: creates the three lists and fills the menu and pager lists from
// their built-in keys (the global list is filled by the rc parser).
void CreateShortcutKeyLists();
