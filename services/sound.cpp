#include "services/sound.h"

// Sound playback is not built in yet: every request is accepted and nothing
// is played, so callers never wait.
void PlaySound(const char* name, bool wait) {
    (void)name;
    (void)wait;
}
