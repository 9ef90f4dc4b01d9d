// Event sounds.
#pragma once

// Plays a sound file or a sound-theme name. With wait false the call returns
// at once; with wait true it returns after the sound has played. Does
// nothing for a null or empty name.
void PlaySound(const char* name, bool wait);
