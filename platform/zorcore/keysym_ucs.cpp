/*
 * Turns X keysyms into Unicode code points by range checks, answering 0 for those it does not map.
 */
#include "zorcore/keysym_ucs.h"

#include <X11/keysym.h>

uint32_t KeySym2Ucs::keysym2ucs(KeySym k) {
    if ((k >= 0x20 && k <= 0x7e) || (k >= 0xa0 && k <= 0xff)) return static_cast<uint32_t>(k);
    if ((k & 0xff000000UL) == 0x01000000UL) {
        uint32_t u = static_cast<uint32_t>(k & 0x00ffffffUL);
        return u <= 0x10ffff ? u : 0;
    }
    if (k == XK_KP_Space) return ' ';
    // The keypad keysyms from multiply to 9 run in ASCII order: XK_KP_5 lies 11 above
    // XK_KP_Multiply, and '*' (42) plus 11 is 53, '5'.
    if (k >= XK_KP_Multiply && k <= XK_KP_9) return static_cast<uint32_t>(k - XK_KP_Multiply + '*');
    if (k == XK_KP_Equal) return '=';
    if (k == XK_EuroSign) return 0x20ac;
    return 0;
}
