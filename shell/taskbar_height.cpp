/*
 * Works out how far the taskbar fonts move when the icon size changes and rewrites their names to
 * match, using plain arithmetic and string handling without shared state.
 */
#include "shell/taskbar_height.h"

#include <cstdio>

int TaskbarFontStep(int oldIconSize, int newIconSize) {
    const int d = newIconSize - oldIconSize;
    int step = d / 16;
    const int rest = d % 16;
    // A change of 22 gives 1 with a rest of 6, so 2; a change of 21 stays at 1. Shrinking mirrors
    // this.
    if (rest > 5) ++step;
    if (rest < -5) --step;
    return step;
}

std::string StepTaskbarFontName(const char* name, int step) {
    if (!name) return {};
    char family[256] = {}, rest[256] = {};
    unsigned size = 0;
    // The family ends at the first hyphen, so a family name that itself holds one fails to parse
    // and gives an empty name.
    const int n = std::sscanf(name, "%255[^-]-%3u:%255s", family, &size, rest);
    if (n < 2 || size == 0) return {};
    long stepped = static_cast<long>(size) + step;
    if (stepped < 1) stepped = 1;  // never a size of 0 or a wrapped one
    char out[600];
    std::snprintf(out, sizeof out, "%s-%ld%s%s", family, stepped, n == 3 && *rest ? ":" : "",
                  n == 3 ? rest : "");
    return out;
}

std::string JoinTaskbarFonts(const char* font, const char* bold, const char* clock, bool useBold,
                             int step) {
    // A font left out still gets its tab, so the fields keep their places: "Sans-10" twice, step 2
    // and no bold gives "Sans-12", tab, tab, "Sans-12", tab.
    std::string s = StepTaskbarFontName(font, step) + "\t";
    s += (useBold ? StepTaskbarFontName(bold, step) : std::string()) + "\t";
    s += StepTaskbarFontName(clock, step) + "\t";
    return s;
}
