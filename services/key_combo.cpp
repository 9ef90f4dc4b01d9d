// The switch-key combinations of the column mode and the server
// configuration's toggle option.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/regular_file.h"
#include "services/keyboard_layout.h"

// Works on a local array and stores it only when the whole text is valid, so a failed parse leaves
// the previous combination in force.
bool KeyCombo::Parse(const char* text) {
    KeySym parsed[kMaxKeys] = {0, 0, 0, 0};
    int count = 0;
    std::string all = text ? text : "";
    size_t start = 0;
    // The comparison includes the end of the text, so a trailing "+" gives an empty last name,
    // which is rejected as invalid.
    while (start <= all.size()) {
        size_t end = all.find('+', start);
        if (end == std::string::npos) end = all.size();
        const std::string part = all.substr(start, end - start);
        start = end + 1;
        const KeySym sym = XStringToKeysym(part.c_str());
        if (sym == NoSymbol) {
            LogMessage("Invalid key name (%s)", part.c_str());
            return false;
        }
        bool known = false;
        for (int i = 0; i < count; ++i) known = known || parsed[i] == sym;
        // A repeated key is dropped before the limit is checked: "Shift_L+Shift_L" becomes a
        // combination of one key.
        if (known) continue;
        if (count == kMaxKeys) {
            LogMessage("Too much keys");
            return false;
        }
        parsed[count++] = sym;
    }
    keyCount = count;
    for (int i = 0; i < kMaxKeys; ++i) keys[i] = parsed[i];
    pressed = 0;
    armed = false;
    return true;
}

// Bit i of pressed stands for keys[i]. For two keys the full mask is 3: the first press gives 1,
// the second 3, and that one arms the combination.
void KeyCombo::OnPress(KeyboardLayout*, KeySym sym, int) {
    if (keyCount == 0) {
        armed = false;
        return;
    }
    const unsigned before = pressed;
    for (int i = 0; i < keyCount; ++i)
        if (keys[i] == sym) pressed |= 1u << i;
    const unsigned all = (1u << keyCount) - 1;
    // A press that changes no bit disarms, so another key struck while the combination is held, as
    // in Ctrl+Shift+T, keeps it from firing.
    armed = pressed != before && pressed == all;
}

// Fires on the first release out of the full, armed state, not on the press. The result tells that
// it fired even if mayRun kept the action from running.
bool KeyCombo::OnRelease(KeyboardLayout*, KeySym sym, bool mayRun) {
    const unsigned before = pressed;
    for (int i = 0; i < keyCount; ++i)
        if (keys[i] == sym) pressed &= ~(1u << i);
    const unsigned all = keyCount ? (1u << keyCount) - 1 : 0;
    const bool fires = keyCount > 0 && pressed != before && before == all && armed;
    // Cleared on every release and before the action runs, so the remaining keys cannot fire it
    // again as they come up.
    armed = false;
    if (fires && mayRun && action) action();
    return fires;
}

void ReadXkbToggleOption(const char* path, std::string texts[4]) {
    static const char* const kCtrlShift[4] = {"Control_L+Shift_L", "Control_R+Shift_R",
                                              "Control_L+Shift_R", "Control_R+Shift_L"};
    static const char* const kCtrlAlt[4] = {"Alt_L+Control_L", "Alt_R+Control_R", "Alt_L+Control_R",
                                            "Alt_R+Control_L"};
    static const char* const kShiftAlt[4] = {"Alt_L+Shift_L", "Alt_R+Shift_R", "Alt_L+Shift_R",
                                             "Alt_R+Shift_L"};
    static const char* const kShifts[4] = {"Shift_L+Shift_L", "Shift_R+Shift_R", "Shift_L+Shift_R",
                                           "Shift_R+Shift_L"};
    // Stays in force when the file cannot be opened or names no known toggle.
    const char* const* chosen = kCtrlShift;
    if (FILE* f = path ? OpenRegularFile(path, kMaxSettingsFileBytes, "settings file") : nullptr) {
        char line[128];
        // A line longer than 127 characters arrives in pieces, and each piece is examined as a
        // line of its own.
        while (fgets(line, sizeof line, f)) {
            const char* p = line;
            while (*p == ' ' || *p == '\t') ++p;
            if (*p == '#') continue;
            const char* option = strstr(p, "Option");
            const char* xkb = option ? strstr(option, "\"XkbOptions\"") : nullptr;
            const char* grp = xkb ? strstr(xkb, "grp:") : nullptr;
            const char* toggle = grp ? strstr(grp + 4, "_toggle") : nullptr;
            if (!toggle) continue;
            // The part between "grp:" and "_toggle": "grp:alt_shift_toggle" gives "alt_shift",
            // which selects the Shift and Alt table.
            const std::string what(grp + 4, toggle);
            const bool ctrl = what.find("ctrl") != std::string::npos;
            const bool alt = what.find("alt") != std::string::npos;
            const size_t shift = what.find("shift");
            const bool hasShift = shift != std::string::npos;
            if (ctrl && hasShift) break;
            if (ctrl && alt) {
                chosen = kCtrlAlt;
                break;
            }
            if (hasShift && alt && !ctrl) {
                chosen = kShiftAlt;
                break;
            }
            // Both Shift keys are meant only if the word occurs twice, so the second search starts
            // behind the first match. Other toggles are passed over and reading goes on.
            if (hasShift && !ctrl && !alt && what.find("shift", shift + 5) != std::string::npos) {
                chosen = kShifts;
                break;
            }
        }
        fclose(f);
    }
    for (int i = 0; i < 4; ++i) texts[i] = chosen[i];
}
