/*
 * Walks the server's modifier map and records which modifier bit carries Alt, Meta and NumLock,
 * passing the first two on to the rc key parser. A mask keeps its earlier value when its key is
 * not found.
 */
#include "functions/modifier_masks.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "config/rc_keys.h"
#include "core/globals.h"

unsigned gNumLockMask = 0;
unsigned gAltMask = Mod1Mask;
unsigned gMetaMask = Mod1Mask;

void InitModifierMasks() {
    if (!gDisplay) return;
    XModifierKeymap* map = XGetModifierMapping(gDisplay);
    if (!map) return;
    for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            // The map is one flat array with max_keypermod slots per modifier: with 4 slots, Mod2
            // (index 4) owns entries 16 to 19. Unused slots hold 0.
            KeyCode code = map->modifiermap[mod * map->max_keypermod + i];
            if (!code) continue;
            KeySym sym = XkbKeycodeToKeysym(gDisplay, code, 0, 0);
            unsigned bit = 1u << mod;
            // The rc files' "Alt" and "Meta" follow the same modifier.
            if (sym == XK_Alt_L || sym == XK_Alt_R) {
                gAltMask = bit;
                SetKeyModifierMask("Alt", bit);
            } else if (sym == XK_Meta_L || sym == XK_Meta_R) {
                gMetaMask = bit;
                SetKeyModifierMask("Meta", bit);
            } else if (sym == XK_Num_Lock)
                gNumLockMask = bit;
        }
    }
    XFreeModifiermap(map);
}
