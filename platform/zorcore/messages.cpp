// The message catalogue. Texts may be translated by a catalogue file
// "<system tree>/messages/<lang>.msg" with lines "<number> <text>" (\n for a
// newline); without one every message is its English default.
#include "zorcore/messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "zorcore/dirs.h"
#include "zorcore/session.h"
#include "zorcore/xdg_base.h"

namespace {

// GetZorWMMessage hands out pointers into these strings, so a text stays valid only until number
// -1 reloads the map; a caller that keeps one longer must copy it.
std::map<int, std::string> gCatalogue;
bool gCatalogueLoaded = false;

void LoadCatalogue() {
    gCatalogue.clear();
    // Set ahead of the early returns, so a missing folder or file is not looked for again on each
    // lookup; number -1 still forces a new try.
    gCatalogueLoaded = true;
    const char* sys = GetZorDir(ZOR_DIR_SYSTEM);
    if (!sys) return;
    std::string lang = GetSystemLocale();
    // "de_DE.UTF-8" becomes "de"; a plain "de" has no separator, and substr then keeps it whole.
    lang = lang.substr(0, lang.find_first_of("_.@"));
    if (lang.empty() || lang == "C" || lang == "POSIX") return;
    std::string file = std::string(sys) + "/messages/" + lang + ".msg";
    FILE* f = ZorOpenRegularFile(file, 4 << 20, nullptr);
    if (!f) return;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        char* end = nullptr;
        long n = std::strtol(line, &end, 10);
        // Skips lines without a number followed directly by a blank, which lets blank lines and
        // remarks stand in the file.
        if (end == line || *end != ' ') continue;
        std::string text;
        for (const char* p = end + 1; *p && *p != '\n'; ++p) {
            if (*p == '\\' && p[1] == 'n') {
                text += '\n';
                ++p;
            } else {
                text += *p;
            }
        }
        // A later line with the same number replaces the earlier one.
        gCatalogue[(int)n] = text;
    }
    std::fclose(f);
}

}  // namespace

const char* GetZorWMMessage(int number, const char* englishDefault) {
    if (number == -1) {
        LoadCatalogue();
        return "";
    }
    if (!gCatalogueLoaded) LoadCatalogue();
    auto it = gCatalogue.find(number);
    if (it != gCatalogue.end()) return it->second.c_str();
    return englishDefault ? englishDefault : "";
}
