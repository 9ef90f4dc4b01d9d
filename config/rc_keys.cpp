#include "config/rc_keys.h"

#include <X11/Xlib.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/text.h"
#include "functions/function_table.h"
#include "functions/shortcut_keys.h"

KeyModEntry gKeyModTable[kKeyModCount] = {
    {"Shift", 0x1}, {"Ctrl", 0x4},  {"Alt", 0x8},   {"Meta", 0x40}, {"Mod1", 0x8},
    {"Mod2", 0x10}, {"Mod3", 0x20}, {"Mod4", 0x40}, {"Mod5", 0x80}, {"None", 0},
};

void SetKeyModifierMask(const char* name, unsigned mask) {
    for (KeyModEntry& m : gKeyModTable)
        if (name && std::strcmp(m.name, name) == 0) m.mask = mask;
}

unsigned ParseKeyModifier(const char* word, unsigned mask) {
    if (!word) return mask;
    for (const KeyModEntry& m : gKeyModTable)
        if (StartsWith(word, m.name)) return mask | m.mask;
    LogMessage("'%s' is invalid key modifier.", word);
    return mask;
}

namespace {

// Keycode written as "#n", taken modulo 256.
uint32_t KeycodeOfNumber(const char* key) {
    return static_cast<uint32_t>(std::strtol(key + 1, nullptr, 10)) % 256;
}

bool IsNoneKey(const char* key) { return strncasecmp(key, "None", 4) == 0; }

// Binds the command to every keycode whose first keysym is the keysym; all
// bindings share the text. Returns how many were added.
int BindKeysymCommand(ShortCutKeyList* list, KeySym keysym, unsigned mask, const char* command) {
    if (!gDisplay || list->maxKeycode < list->minKeycode) return 0;
    int count = list->maxKeycode - list->minKeycode + 1;
    int perCode = 0;
    KeySym* map =
        XGetKeyboardMapping(gDisplay, static_cast<KeyCode>(list->minKeycode), count, &perCode);
    if (!map) return 0;
    int added = 0;
    for (int i = 0; i < count && perCode > 0; ++i) {
        if (map[i * perCode] != keysym) continue;
        list->AddCommand(static_cast<uint32_t>(list->minKeycode + i), mask, command);
        ++added;
    }
    XFree(map);
    return added;
}

}  // namespace

void AddKeyCommand(const char* key, unsigned mask, char* command) {
    int added = 0;
    if (command && *command && key && gShortcutKeys) {
        KeySym keysym = XStringToKeysym(key);
        if (keysym != NoSymbol) {
            added = BindKeysymCommand(gShortcutKeys, keysym, mask, command);
        } else if (key[0] == '#') {
            gShortcutKeys->AddCommand(KeycodeOfNumber(key), mask, command);
            added = 1;
        } else if (!IsNoneKey(key)) {
            LogMessage("'%s' is invalid key for exec=%s", key, command);
        }
    }
    // The list releases the text its bindings share; an unused one goes here.
    if (added)
        gShortcutKeys->KeepCommandText(command);
    else
        delete[] command;
}

void AddKeyFunction(const char* key, unsigned mask, const char* function) {
    if (!function || !*function || !key || !gShortcutKeys) return;
    const int64_t* number = gFuncNameHash ? gFuncNameHash->Find(function) : nullptr;
    if (!number) {
        LogMessage("'%s' is invalid function.", function);
        return;
    }
    auto fn = static_cast<uint32_t>(*number);
    KeySym keysym = XStringToKeysym(key);
    if (keysym != NoSymbol)
        gShortcutKeys->AddKeysym(keysym, mask, fn);
    else if (key[0] == '#')
        gShortcutKeys->AddFunction(KeycodeOfNumber(key), mask, fn);
    else if (!IsNoneKey(key))
        LogMessage("'%s' is invalid key for func=%s", key, function);
}
