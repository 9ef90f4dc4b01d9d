#include "core/session_env.h"

#include <cstdlib>

#include "core/env_vars.h"
#include "zorcore/dirs.h"

namespace {

// The session's variables, in the order they are set.
enum class Source {
    Dir,          // the platform's folder of that number
    Kept,         // a value that is set stays; set again for the activation environment
    KeptUpdated,  // likewise, set again with overwriting
    Default,      // the value that is set, else the fallback
};
struct SessionVar {
    const char* name;
    Source source;
    int dir;
    const char* fallback;
};
constexpr SessionVar kSessionVars[] = {
    {"TMPDIR", Source::Dir, 1, nullptr},
    {"USERDOCDIR", Source::Dir, 7, nullptr},
    {"DESKTOPDIR", Source::Dir, 6, nullptr},
    {"PATH", Source::Kept, 0, nullptr},
    {"QT_STYLE_OVERRIDE", Source::Kept, 0, nullptr},
    {"QT_ACCESSIBILITY", Source::KeptUpdated, 0, nullptr},
    {"GNOME_ACCESSIBILITY", Source::KeptUpdated, 0, nullptr},
    {"GTK_MODULES", Source::KeptUpdated, 0, nullptr},
    {"XDG_CURRENT_DESKTOP", Source::Default, 0, "zor"},
    {"QT_QPA_PLATFORMTHEME", Source::Default, 0, "zor"},
    {"QT_SELECT", Source::Default, 0, "qt5"},
};

const char* ValueOf(const SessionVar& v) {
    if (v.source == Source::Dir) return GetZorDir(v.dir);
    const char* value = std::getenv(v.name);
    return value || v.source != Source::Default ? value : v.fallback;
}

}  // namespace

void ExportEnvironment(bool forActivation) {
    for (const SessionVar& v : kSessionVars)
        if (const char* value = ValueOf(v))
            SetEnvVar(v.name, value, v.source != Source::Kept, forActivation);
    ResetZorDirs();
}

std::vector<std::pair<std::string, std::string>> SessionEnvironmentForChild() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const SessionVar& v : kSessionVars) {
        // What is kept is in the environment as it is.
        if (v.source == Source::Kept || v.source == Source::KeptUpdated) continue;
        if (const char* value = ValueOf(v)) out.emplace_back(v.name, value);
    }
    return out;
}
