// The user's folders and configuration files before any configuration is
// read: the first start of a user (first-start script, XDG user folders,
// copy of the system configuration) and, at every start, the refresh of
// files whose system copy is newer and marked for update, the repair of a
// lost theme file and the standard folders with their ".directory" entries.
#pragma once

// Set by PrepareUserConfig; owned texts that stay until exit.
extern char* gHomeDir;        // the home folder ("" when the platform gives none)
extern char* gUserConfigDir;  // ~/.zor ("" when none)
extern char* gXdgConfigHome;  // $XDG_CONFIG_HOME, else home + "/.config"
extern char* gXdgDataHome;    // $XDG_DATA_HOME, else home + "/.local/share"

// Set when PrepareUserConfig restored a lost or damaged current theme file
// without the wallpaper the user had: the wallpaper is then chosen again as
// at a first start.
extern bool gThemeFileRestored;

// Prepares the folders and files; also sets gFirstStart and, for a home on a
// network share, the network-home check settings. Always answers 1.
int PrepareUserConfig();
// Sets the first page's desktop folder up and links the desktop to it; the
// shell's desktop folders install it.
extern void (*gFirstDesktopFolderHook)();
