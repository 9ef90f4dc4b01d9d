// The "ShortCutKeys" section: modifier words and key bindings.
#pragma once

struct KeyModEntry {
    const char* name;
    unsigned mask;
};
constexpr int kKeyModCount = 10;
// "Alt" and "Meta" start as Mod1 and Mod4; the server's modifier map, read at
// start-up before any rc file, sets their real bits (SetKeyModifierMask).
extern KeyModEntry gKeyModTable[kKeyModCount];

// Gives the row of that exact name the mask.
void SetKeyModifierMask(const char* name, unsigned mask);

// The mask with the modifier bits of the first row whose name begins the word.
unsigned ParseKeyModifier(const char* word, unsigned mask);
// Binds the key to a command line in gShortcutKeys; takes the command.
void AddKeyCommand(const char* key, unsigned mask, char* command);
// Binds the key to a named function in gShortcutKeys.
void AddKeyFunction(const char* key, unsigned mask, const char* function);
// The binders behind the two, set by the shortcut keys' module. Null: the
// binding is dropped (and the command's text freed).
using KeyCommandBinder = void (*)(const char* key, unsigned mask, char* command);
using KeyFunctionBinder = void (*)(const char* key, unsigned mask, const char* function);
extern KeyCommandBinder gKeyCommandBinder;
extern KeyFunctionBinder gKeyFunctionBinder;
