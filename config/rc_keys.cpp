/*
 * Turns modifier words into mask bits through one table and passes key bindings on to whichever
 * binders are installed.
 */
#include "config/rc_keys.h"

#include <cstring>

#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/text.h"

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
    // Only the start of the word has to match: "Shift_L" with mask 0x4 gives 0x5. "None" adds no
    // bits but is still a valid word, so nothing is logged.
    for (const KeyModEntry& m : gKeyModTable)
        if (StartsWith(word, m.name)) return mask | m.mask;
    LogMessage("'%s' is invalid key modifier.", word);
    return mask;
}

KeyCommandBinder gKeyCommandBinder = nullptr;
KeyFunctionBinder gKeyFunctionBinder = nullptr;

// The command text changes hands in either case: the binder receives it, or it is freed here.
void AddKeyCommand(const char* key, unsigned mask, char* command) {
    if (gKeyCommandBinder)
        gKeyCommandBinder(key, mask, command);
    else
        delete[] command;
}

void AddKeyFunction(const char* key, unsigned mask, const char* function) {
    if (gKeyFunctionBinder) gKeyFunctionBinder(key, mask, function);
}
