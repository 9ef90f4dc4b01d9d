// The environment of the session: what every program launched from it
// inherits, also handed to the D-Bus activation environment.
#pragma once

// Sets TMPDIR, USERDOCDIR, DESKTOPDIR, passes PATH, QT_STYLE_OVERRIDE and
// the accessibility variables on, and gives XDG_CURRENT_DESKTOP,
// QT_QPA_PLATFORMTHEME and QT_SELECT their defaults. The platform's folder
// answers follow the new environment afterwards. A launched child sets
// only its own environment (forActivation false).
void ExportEnvironment(bool forActivation = true);
