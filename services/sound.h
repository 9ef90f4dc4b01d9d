// Event sounds.
#pragma once

class ZorSoundTheme;

// The sound theme, taken from the platform at the first themed sound; a
// change of SoundTheme clears it so that the next sound takes it anew.
extern ZorSoundTheme* gSoundTheme;

// Plays a sound file or a sound-theme name. Without noFork a child process
// plays it and the call returns at once; with noFork it plays in this
// process and returns after the sound. Does nothing for a null or empty
// name, or while EnableSound is off, and once a child found that no sound
// can be played (its exit status tells the parent).
void PlaySound(const char* name, bool noFork);

// Finds and plays the sound in this process (the work of PlaySound's child):
// the last play's result (services/audio.h).
int PlaySoundHere(const char* name);
