// Unicode values of X keysyms.
#pragma once
#include <X11/X.h>

#include <cstdint>

struct KeySym2Ucs {
    // The character a keysym types: Latin-1 keysyms and the Unicode keysyms
    // (0x01000000 + value) map directly, the keypad's digits and operators to
    // their ASCII characters; 0 for a keysym that types no character.
    static uint32_t keysym2ucs(KeySym keysym);
};
