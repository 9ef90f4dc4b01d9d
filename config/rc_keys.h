// The "ShortCutKeys" section: modifier words and key bindings.
#pragma once

struct KeyModEntry {
    const char* name;
    unsigned mask;
};
constexpr int kKeyModCount = 10;
extern const KeyModEntry gKeyModTable[kKeyModCount];

// The mask with the modifier bits of the first row whose name begins the word.
unsigned ParseKeyModifier(const char* word, unsigned mask);
// Binds the key to a command line in gShortcutKeys; takes the command.
void AddKeyCommand(const char* key, unsigned mask, char* command);
// Binds the key to a named function in gShortcutKeys.
void AddKeyFunction(const char* key, unsigned mask, const char* function);
