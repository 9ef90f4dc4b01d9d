// Freedesktop desktop entries (.desktop and .directory files).
#pragma once
#include <string>
#include <vector>

#include "core/list.h"

class ZorDesktopEntry {
public:
    // Reads the file at path at once when it exists (see isLoaded); an entry
    // of a missing file starts empty and save() creates it.
    explicit ZorDesktopEntry(const char* path);
    ~ZorDesktopEntry();
    ZorDesktopEntry(const ZorDesktopEntry&) = delete;
    ZorDesktopEntry& operator=(const ZorDesktopEntry&) = delete;

    // True when the file was read and has a [Desktop Entry] group.
    bool load();
    bool isLoaded() const { return loaded_; }
    // Writes the entry to its file through a temporary file and rename; keys
    // and groups that were read and not changed are kept. flags: unused (0).
    bool save(int flags = 0);
    const char* filePath() const { return path_.c_str(); }

    // Type and Name present; Exec for an Application, URL for a Link.
    bool isValid() const;
    // Usable here: TryExec (when given) names an existing program.
    bool isSuitable() const;
    // Shown on this desktop: false with *code -1 for Hidden or NoDisplay
    // (in an autostart folder: Hidden or X-GNOME-Autostart-enabled=false), -2
    // for OnlyShowIn/NotShowIn against XDG_CURRENT_DESKTOP ("zor" when
    // unset); *code 0 when shown.
    bool isDisplayable(int* code = nullptr) const;

    // Getters answer "" for a missing key (never null); texts stay valid
    // until the next change of this entry.
    const char* getType() const;
    const char* getName() const;
    const char* getLocalName() const;    // Name[lang], else Name
    const char* getGenericName() const;  // localised when possible
    const char* getComment() const;      // localised when possible
    const char* getExec() const;
    const char* getPath() const;  // the working folder (key Path)
    bool getTerminal() const;
    const char* getURL() const;
    const char* getIcon() const;
    const char* getIconContext() const;  // X-ZOR-IconContext
    bool getHidden() const;
    // Appends new[] copies of the ';'-separated Categories / SortOrder items.
    int getCategories(List<char>* out) const;
    int getSortOrder(List<char>* out) const;
    // Value of any key of the main group as a new[] copy, null when absent.
    char* getUnknownValue(const char* key) const;
    // Localised value of a key (key[lang_COUNTRY], key[lang], key).
    const char* getLocaleValue(const char* key) const;
    const char* getValue(const char* key) const;

    void setType(const char* v);
    void setName(const char* v);
    void setLocalName(const char* v);  // Name[lang] of the locale (Name under C)
    void setGenericName(const char* v);
    void setComment(const char* v);
    void setExec(const char* v);
    void setPath(const char* v);
    void setTerminal(bool v);
    void setURL(const char* v);
    void setIcon(const char* v);
    void setIconContext(const char* v);
    void setHidden(bool v);
    void setCategories(const List<char>* items);
    void setSortOrder(const List<char>* items);
    // Sets (null or "" removes) any key of the main group.
    void setValue(const char* key, const char* value);

private:
    struct Line {
        std::string text;   // raw text for comments, groups and unparsed lines
        std::string group;  // the group the line belongs to
        std::string key;    // empty for a non key line
        std::string raw;    // the value as written in the file (escaped)
        std::string value;  // the value with \s \n \t \r \\ decoded
    };
    int findKey(const std::string& key) const;
    const char* stringValue(const char* key) const;
    int listValue(const char* key, List<char>* out) const;
    void setList(const char* key, const List<char>* items);

    std::string path_;
    std::vector<Line> lines_;
    bool loaded_ = false;
    // The file exists but could not be read: saving would replace what it
    // holds with what little is known.
    bool unreadable_ = false;
};

// Appends the paths of the application entries ($XDG_DATA_HOME and
// $XDG_DATA_DIRS "applications" folders and their sub-folders; an entry
// of an earlier folder hides the same name in a later one). Answers the count.
int GetAllAppDesktopEntries(List<char>* paths);

// The desktop entry of the application for a MIME type (mimeapps.list
// default, else the first entry that names the type), new; null when none.
ZorDesktopEntry* GetAssignedDesktopEntryForMime(const char* mime);

// While one lives (scopes nest), the look-ups above share one index of the
// application folders and lists: each folder is listed, each list and
// entry read at most once. Changes made meanwhile are not seen.
class ZorMimeIndexScope {
public:
    ZorMimeIndexScope();
    ~ZorMimeIndexScope();
    ZorMimeIndexScope(const ZorMimeIndexScope&) = delete;
    ZorMimeIndexScope& operator=(const ZorMimeIndexScope&) = delete;
};

// True when path is an ELF program that uses X (linked with libX11, libxcb,
// GTK or Qt).
bool isXApplication(const char* path);

// The user's autostart folder ($XDG_CONFIG_HOME/autostart).
const char* autostartDir();
// Appends the autostart folders that exist, system ones ($XDG_CONFIG_DIRS)
// first and the user's last; false when there is none.
bool autostartDirs(List<char>* out);
// Whether the autostart entry (a path, or a file name such as
// "prog.desktop") runs: 1 yes, 0 disabled (Hidden, not for this desktop,
// X-GNOME-Autostart-enabled=false), -1 no such entry. The user's entry of a
// name overrides the system's.
int autostartEnabled(const char* nameOrPath);
// Enables or disables the autostart entry of name for this user (writes the
// user's copy with Hidden set accordingly).
bool enableAutostart(const char* nameOrPath, bool enable);

// Prepares the user's start-menu folder: creates it when missing, and fills
// each of its sub-folders whose ".directory" names X-ZOR-Categories with links to
// the applications shown here whose first such category is one of them (an
// application goes to one folder). Links it made that no longer fit go; the
// user's own files stay; nothing is written when nothing changed. update
// is false at the first start. True when the folder exists afterwards.
bool CreateStartMenu(const char* folder, bool update);
