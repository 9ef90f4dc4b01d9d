// Repair of a configuration file that could not be parsed.
#pragma once

// Replaces a damaged configuration file of the user by its system copy.
// Only files inside the user's configuration folder that have a system
// counterpart are restored; the damaged file is kept beside it with the
// suffix ".broken". A theme file "current.themerc<suffix>" is restored from
// the user's "default.themerc<suffix>". True when the file was restored.
bool RestoreRcFile(const char* path);

// Copies every "*rc", "*rc.*" and main rc file ("*.rar-orud*") of the system
// configuration folder and its "theme" folder into the user's configuration
// folder, then the default
// theme file over the current one. Replaced user files are kept with the
// suffix ".broken". True when every copy succeeded.
bool RestoreAllRcFiles();

// Moves a damaged file of the user's configuration that has no system copy
// aside as <file>.broken; true when it was moved.
bool SetAsideBrokenRcFile(const char* path);

// Start-up's repair after a parse error of the main configuration: logs
// "Zor settings file %s parse error.", restores the file whose text holds
// the error (the scanner's file name after the parse), or moves it aside when it has no
// system copy, or else restores all rc files, and logs the outcome. False
// when the file lies outside the user's configuration (nothing was
// repaired): the caller then restarts without configuration, else with it.
bool RepairConfigAfterParseError();
