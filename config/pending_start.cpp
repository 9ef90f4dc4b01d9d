#include "config/pending_start.h"

// Will construct, load and apply the theme; without themes there is none.
class DecorTheme* LoadDecorThemeAtStart(const char*) {
    return nullptr;
}
// Will open the font of every slot (ending the program when not even "fixed" opens).
void CreateFonts() {}
