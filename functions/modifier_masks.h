// Modifier masks of NumLock, Alt and Meta as the server maps them.
#pragma once

extern unsigned gNumLockMask;  // 0 until known
extern unsigned gAltMask;      // Mod1 until known
extern unsigned gMetaMask;     // Mod1 until known

// Reads the modifier map; later modifiers (Mod1 to Mod5) override earlier ones.
void InitModifierMasks();
