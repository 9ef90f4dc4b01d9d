// Folders of the platform by number, and our own programs' folder.
#pragma once

// Folder numbers understood by GetZorDir.
enum ZorDirNumber {
    ZOR_DIR_SYSTEM = 0,       // system configuration tree: ZOR_SYSTEM_DIR, else the tree
                              // installed beside the program, else the configured one
    ZOR_DIR_RUN = 1,          // per-user private run folder (0700, created on demand)
    ZOR_DIR_CONFIG = 2,       // per-user configuration folder (~/.zor)
    ZOR_DIR_THEME = 3,        // ~/.zor/theme
    ZOR_DIR_STARTMENU = 4,    // ~/.zor/startmenu
    ZOR_DIR_DESKTOP = 6,      // XDG desktop folder
    ZOR_DIR_DOCUMENTS = 7,    // XDG documents folder
    ZOR_DIR_TRASH = 8,        // $XDG_DATA_HOME/Trash/files
    ZOR_DIR_DECOR_DATA = 10,  // $XDG_DATA_HOME/dar-od (holds "decorations")
    ZOR_DIR_SOUNDS = 14,      // system tree "sounds"
    ZOR_DIR_IMAGES = 15,      // system tree "images"
    ZOR_DIR_KEYMAPS = 16,     // system tree "keymaps"
    ZOR_DIR_TOOLBAR = 17,     // ~/.zor/toolbar
    ZOR_DIR_HOME = 18,
    ZOR_DIR_VIDEOS = 19,
    ZOR_DIR_MUSIC = 20,
    ZOR_DIR_PICTURES = 21,
    ZOR_DIR_DOWNLOAD = 22,
    ZOR_DIR_SHARE = 23,
    ZOR_DIR_TEMPLATES = 24,
    ZOR_DIR_AUTOSTART = 25,    // $XDG_CONFIG_HOME/autostart
    ZOR_DIR_DECORATIONS = 27,  // ~/.zor/decorations (decoration themes of the user)
    ZOR_DIR_COUNT = 28
};

// Path of folder `number`, without a trailing '/'. The text belongs to the
// library and stays valid until ResetZorDirs. Null for a number that names no
// folder. Folder 1 is created (mode 0700) when missing; a place that is not
// safe (a symbolic link, someone else's) is refused and logged, and the next
// place is used: $XDG_RUNTIME_DIR/dar-od, /tmp/dar-od-<uid>, a fresh folder.
const char* GetZorDir(int number);

// Drops the cached paths: the next GetZorDir reads the environment again.
void ResetZorDirs();

// Folder of dar-od's own programs: ZOR_BIN_DIR, else the running program's
// folder when dar-od is installed there, else the configured bin folder.
const char* GetZorBinDir();

// Checks that `path` is a real folder (not a link) owned by the user and not
// open to group or others; creates it with mode 0700 when missing. Logs and
// answers false when the folder is not safe to use.
bool ZorEnsurePrivateDir(const char* path);
