// The keyboard-layout switcher: XKB groups (or swapped keysym columns of an
// installed keymap), the layout names, NumLock and the four switch-key
// combinations of the column mode.
#pragma once
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

class KeyboardLayout;

// A switch-key combination (up to four keys pressed together).
class KeyCombo {
public:
    static constexpr int kMaxKeys = 4;
    // Takes "Key+Key..." (keysym names); false with a log line for a name
    // that is no keysym or a fifth different key.
    bool Parse(const char* text);
    // Marks a key of the combination as pressed; any other key disarms it.
    void OnPress(KeyboardLayout* layout, KeySym sym, int unused);
    // Clears the key; true when the combination fired (all its keys were
    // down, nothing else pressed after them). With mayRun its action runs.
    bool OnRelease(KeyboardLayout* layout, KeySym sym, bool mayRun);

    int keyCount = 0;
    KeySym keys[kMaxKeys] = {0, 0, 0, 0};
    unsigned pressed = 0;  // bit mask over keys
    bool armed = false;
    void (*action)() = nullptr;
};

// The combination texts the server configuration file asks for
// (XkbOptions "grp:..._toggle"); the four defaults when it names none.
void ReadXkbToggleOption(const char* path, std::string texts[4]);

// The layout names of an _XKB_RULES_NAMES value (NUL-separated strings, the
// third holding the layouts): up to four, in order; -1 without a third string.
int ParseLayoutNames(const unsigned char* data, size_t length, std::string names[4]);

// The national column of one keycode's keysyms (k per keycode), 0 for none.
int NationalColumn(const KeySym* syms, int k);
// Whether a map of count keycodes can be switched by swapping columns.
bool MappingHasNationalColumns(const KeySym* map, int count, int k);
// Swaps the column pairs of every keycode with a national column; true when
// any keycode changed.
bool SwapMappingColumns(KeySym* map, int count, int k);

class KeyboardLayout {
public:
    KeyboardLayout();
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // Makes the group current when it exists (below the number of layout
    // names in XKB mode, base or alt in column mode); nothing otherwise.
    void SetGroup(uint32_t group);
    // Reads the layout names again from _XKB_RULES_NAMES.
    bool ReadLayoutNames();
    bool UsesXkb() const { return useXkb; }
    // Applies the layout names with setxkbmap when the start found them
    // (once the desktop is drawn: the server is busy while it compiles
    // the keymap).
    void ApplyLayoutNames();
    // The number of groups that can be made current.
    int GroupCount() const;
    // Column mode: whether the installed map has national columns.
    bool CheckMapping(const char* name);
    bool SwapColumns();
    // The column-switching mode without XKB: the toggle keys, the
    // XmodmapMap loaded by xmodmap and, once it has ended, the map checked.
    void StartColumnMode();

    bool keyEventsOnAllWindows = false;  // set in the column-switching mode
    bool combosEnabled = false;          // the column-switching mode
    KeyCombo combos[4];
    uint32_t currentGroup = 0;
    int32_t baseLayout = 0;
    int32_t altLayout = 1;
    bool useXkb = false;
    bool layoutNamesToApply = false;
    int xkbEventBase = 0;
    char* names[4] = {nullptr, nullptr, nullptr, nullptr};
    int nameCount = 0;
    int minKeycode = 0, maxKeycode = 0;
    int keysymsPerKeycode = 0;
    KeySym* mapping = nullptr;
    XModifierKeymap* modmap = nullptr;
    XkbDescPtr xkb = nullptr;

private:
    void FinishColumnMode();
    static void OnXmodmapEnd(pid_t pid, int status, void* data);
    std::string toggleTexts[4];
    bool firstToggleAccepted = false;
    pid_t xmodmapPid = 0;  // the running xmodmap, watched
};

// Null while keyboard layouts are off.
extern KeyboardLayout* gKeyboardLayout;

// NumLock through the XKB description's virtual modifier "NumLock"; false
// (nothing changed) without a description or such a modifier.
bool SetNumLock(XkbDescPtr xkb, bool on);
bool ToggleNumLock(XkbDescPtr xkb);

// Loads a keymap file with xmodmap (a relative name is searched in XmmPath)
// without waiting for it: true when the file was found, *pid the running
// xmodmap (0 when it could not be started).
bool RunXmodmap(const char* name, pid_t* pid = nullptr);

// Selects key (and pointer-motion) events on the window and every window
// below it, as far as the window's clients select them.
void SelectKeyEventsOnTree(Window window, bool pressOnly);
