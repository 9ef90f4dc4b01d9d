// Freedesktop icon themes, the cursor theme's name and the sound theme.
#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

class ZorIconTheme {
public:
    // The current theme (ZOR_ICON_THEME, else GTK's setting, else Adwaita
    // when installed, else "hicolor"), made on the first call and kept;
    // reload builds it again. Never null.
    static ZorIconTheme* current(bool reload);

    const char* name() const { return name_.c_str(); }

    // Path of icon name at size (-1: any, the biggest) in context ("Actions",
    // "Places", "MimeTypes", ...; null or "" for any) into out. A name that is
    // already a path is checked as it is. False when none found.
    bool getIcon(const char* name, int size, const char* context, char* out, size_t outSize);
    // As getIcon in any context; the context found goes to context.
    bool getIconContextAndPath(const char* name, int size, char* context, size_t contextSize,
                               char* out, size_t outSize);
    // Icon file for a MIME type ("text-plain", then "text-x-generic").
    bool getMimeIcon(const char* mime, int size, char* out, size_t outSize);
    // Icon name for a MIME type: '/' replaced by '-' ("text/plain" -> "text-plain").
    static bool getMimeIconNameSimple(const char* mime, char* out, size_t outSize);
    // Icon name and context for a URL (web, mail, folder, file type).
    static bool getURLIconName(const char* url, char* name, size_t nameSize, char* context,
                               size_t contextSize);
    // The context of an icon file path found in a theme (from its folder).
    bool CheckFullPath(const char* path, char* context, size_t contextSize);

    // Icon sizes for a DPI: kind 0 the base size (16 at 96 DPI), 1 the desktop
    // icon size (48 at 96 DPI), 2 the menu size (22 at 96 DPI).
    static int GetIconSizeForDPI(int dpi, int kind);
    // Size of the emblems drawn on an icon of iconSize.
    static int GetIconEmblemSize(int iconSize);
    // Cursor theme name (XCURSOR_THEME, else the default theme's Inherits), or null.
    static const char* getCurrentCursorThemeName();

private:
    struct Folder {
        std::string path;     // absolute
        std::string context;  // Context= of the index, or from the folder name
        int size = 0, minSize = 0, maxSize = 0, threshold = 2;
        bool scalable = false;
    };
    struct Theme {
        std::string name;
        std::vector<std::string> bases;  // folders holding this theme
        std::vector<Folder> folders;
        std::vector<std::string> inherits;
    };
    // The file names in a theme folder, read once.
    const std::set<std::string>& listing(const std::string& folder);
    explicit ZorIconTheme(const char* name);
    Theme* loadTheme(const std::string& name);
    bool lookupInTheme(Theme* t, const char* name, int size, const char* context, std::string& out,
                       std::string* ctxOut, int depth);
    bool lookupIcon(const char* name, int size, const char* context, std::string& out,
                    std::string* ctxOut);

    std::string name_;
    std::vector<Theme*> themes_;
    // (name, size, context) -> (path, context); an empty path caches a miss.
    std::map<std::string, std::pair<std::string, std::string>> cache_;
    std::map<std::string, std::set<std::string>> listings_;
};

class ZorSoundTheme {
public:
    // The sound theme of the desktop ("freedesktop"), made once; the flags
    // are accepted for compatibility.
    static ZorSoundTheme* createCurrentTheme(bool useDefault, bool reload);
    // Path of the sound name (e.g. "bell") in the theme's "stereo" folders of
    // /usr/share/sounds (and the user's), .wav/.oga/.ogg; profile "stereo".
    bool getSound(const char* name, const char* locale, const char* profile, char* out,
                  size_t outSize);

private:
    std::string name_;
};

// The user's trash ($XDG_DATA_HOME/Trash with files/ and info/).
class ZorTrash {
public:
    static bool isEmpty();
    // Moves path into the trash and writes its .trashinfo.
    static bool moveToTrash(const char* path);
    // Copies path into the trash with its .trashinfo, the original staying,
    // in two halves for a caller that runs the copy as a child and does not
    // wait for it: the .trashinfo is written and argv is the copying
    // program's vector (false: nothing to run, errno says why); then, with
    // the child's wait status, true when the copy is there, else its
    // .trashinfo is removed again.
    struct Copy {
        std::string info, target;
        std::vector<std::string> argv;
    };
    static bool beginCopyToTrash(const char* path, Copy* copy);
    static bool endCopyToTrash(const Copy& copy, int waitStatus);
    // Moves a path inside the trash's files/ back to where it came from
    // (never over an existing file).
    static bool restoreFromTrash(const char* path);
    // Removes everything in the trash.
    static bool cleanAll();
};
