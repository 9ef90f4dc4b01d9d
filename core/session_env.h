// The environment of the session: what every program launched from it
// inherits, also handed to the D-Bus activation environment.
#pragma once
#include <string>
#include <utility>
#include <vector>

// Sets TMPDIR, USERDOCDIR, DESKTOPDIR, passes PATH, QT_STYLE_OVERRIDE and
// the accessibility variables on, and gives XDG_CURRENT_DESKTOP,
// QT_QPA_PLATFORMTHEME and QT_SELECT their defaults. The platform's folder
// answers follow the new environment afterwards. With forActivation false
// only this process's environment is set.
void ExportEnvironment(bool forActivation = true);

// The variables ExportEnvironment would give a value of its own, with
// those values, leaving this process's environment and folder answers as
// they are: what a launched child's environment is made of.
std::vector<std::pair<std::string, std::string>> SessionEnvironmentForChild();
