// Freedesktop sound theme look-up (the theme "freedesktop" and its
// "stereo" folder in the user's and the system's "sounds" folders).
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorcore/icon_theme.h"
#include "zorcore/xdg_base.h"

namespace {

// The order of ZorDataDirs is kept, and it sets which folder getSound searches first.
std::vector<std::string> SoundBases() {
    std::vector<std::string> v;
    for (const auto& d : ZorDataDirs()) v.push_back(d + "/sounds");
    return v;
}

}  // namespace

// The theme is built on the first call and shared by later ones, so a change of ZOR_SOUND_THEME
// after that has no effect. Both flags are ignored.
ZorSoundTheme* ZorSoundTheme::createCurrentTheme(bool, bool) {
    static ZorSoundTheme* theme = nullptr;
    if (!theme) {
        theme = new ZorSoundTheme;
        const char* env = std::getenv("ZOR_SOUND_THEME");
        theme->name_ = env && *env && !std::strchr(env, '/') ? env : "freedesktop";
    }
    return theme;
}

bool ZorSoundTheme::getSound(const char* name, const char* locale, const char* profile, char* out,
                             size_t outSize) {
    (void)locale;
    if (out && outSize) out[0] = '\0';
    if (!name || !*name || !out || outSize == 0 || std::strstr(name, "..")) return false;
    std::string prof = profile && *profile && !std::strchr(profile, '/') ? profile : "stereo";
    std::vector<std::string> themes = {name_};
    if (name_ != "freedesktop") themes.push_back("freedesktop");
    // The folder is the outer loop, so the "freedesktop" fallback in an earlier folder wins over
    // the chosen theme in a later one. Within one theme folder .wav is tried first.
    for (const auto& base : SoundBases()) {
        for (const auto& theme : themes) {
            for (const char* ext : {".wav", ".oga", ".ogg", ".au"}) {
                std::string p = base + "/" + theme + "/" + prof + "/" + name + ext;
                if (!ZorIsFile(p)) continue;
                // A path that doesn't fit with its NUL ends the search instead of being cut; out
                // stays empty.
                if (p.size() >= outSize) return false;
                std::memcpy(out, p.c_str(), p.size() + 1);
                return true;
            }
        }
    }
    return false;
}
