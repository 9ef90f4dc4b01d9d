#include "core/session_env.h"

#include <cstdlib>

#include "core/env_vars.h"
#include "zorcore/dirs.h"

static bool gForActivation = true;

static void SetFromDir(const char* name, int dir) {
    const char* path = GetZorDir(dir);
    if (path) SetEnvVar(name, path, true, gForActivation);
}

// A variable that is set keeps its value; setting it again hands it on to
// the activation environment.
static void PassOn(const char* name, bool overwrite) {
    const char* value = std::getenv(name);
    if (value) SetEnvVar(name, value, overwrite, gForActivation);
}

static void SetWithDefault(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    SetEnvVar(name, value ? value : fallback, true, gForActivation);
}

void ExportEnvironment(bool forActivation) {
    gForActivation = forActivation;
    SetFromDir("TMPDIR", 1);
    SetFromDir("USERDOCDIR", 7);
    SetFromDir("DESKTOPDIR", 6);
    PassOn("PATH", false);
    PassOn("QT_STYLE_OVERRIDE", false);
    PassOn("QT_ACCESSIBILITY", true);
    PassOn("GNOME_ACCESSIBILITY", true);
    PassOn("GTK_MODULES", true);
    SetWithDefault("XDG_CURRENT_DESKTOP", "zor");
    SetWithDefault("QT_QPA_PLATFORMTHEME", "zor");
    SetWithDefault("QT_SELECT", "qt5");
    ResetZorDirs();
}
