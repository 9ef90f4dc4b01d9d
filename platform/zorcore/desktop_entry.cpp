// Reading and writing freedesktop desktop entries. Lines that are not
// touched are written back as they were read, comments and other groups too.
#include "zorcore/desktop_entry.h"

#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/atomic_file.h"
#include "zorcore/paths.h"
#include "zorcore/platform_log.h"
#include "zorcore/session.h"
#include "zorcore/strings.h"
#include "zorcore/xdg_base.h"

namespace {

const char* const kMainGroup = "Desktop Entry";
// Desktop entries are a few KiB; a bigger file is not one.
const size_t kMaxEntryBytes = 1 << 20;

// Carriage returns count as blanks, so keys and values of files with DOS line ends come out clean.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Turns the raw text of a file into the value: "a\sb" becomes "a b". A backslash at the very end
// has nothing to escape and stays as it is.
std::string Unescape(const std::string& raw) {
    std::string v;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            char c = raw[++i];
            switch (c) {
                case 's':
                    v += ' ';
                    break;
                case 'n':
                    v += '\n';
                    break;
                case 't':
                    v += '\t';
                    break;
                case 'r':
                    v += '\r';
                    break;
                case '\\':
                    v += '\\';
                    break;
                default:
                    v += '\\', v += c;
                    break;  // \; and others stay for lists
            }
        } else {
            v += raw[i];
        }
    }
    return v;
}

// Makes the raw text that Unescape and SplitList read back. A space needs "\s" only at the start,
// where load would trim it away. listItem is set for one item of a list, whose own ';' must not
// split it; for a whole value ';' stays plain.
std::string Escape(const std::string& v, bool listItem) {
    std::string raw;
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '\\')
            raw += "\\\\";
        else if (c == '\n')
            raw += "\\n";
        else if (c == '\t')
            raw += "\\t";
        else if (c == '\r')
            raw += "\\r";
        else if (c == ' ' && i == 0)
            raw += "\\s";
        else if (c == ';' && listItem)
            raw += "\\;";
        else
            raw += c;
    }
    return raw;
}

// Splits a raw list value at ';' not preceded by a backslash.
std::vector<std::string> SplitList(const std::string& raw) {
    // "a\;b;c;" gives "a;b" and "c". The last ';' closes an item rather than opening an empty one,
    // while ";;" in the middle does give an empty item.
    std::vector<std::string> items;
    std::string cur;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            if (raw[i + 1] == ';') {
                cur += ';';
                ++i;
                continue;
            }
            // Other escapes are copied as a pair and decoded later. In "x\\;y" the second
            // backslash is thereby used up, so the ';' splits and the items are "x\" and "y".
            cur += raw[i];
            cur += raw[++i];
            continue;
        }
        if (raw[i] == ';') {
            items.push_back(Unescape(cur));
            cur.clear();
            continue;
        }
        cur += raw[i];
    }
    if (!cur.empty()) items.push_back(Unescape(cur));
    return items;
}

// The locale keys to try, best first: lang_COUNTRY@MOD, lang_COUNTRY,
// lang@MOD, lang.
std::vector<std::string> LocaleKeys() {
    // For "de_AT.UTF-8@euro" the keys are "de_AT@euro", "de_AT", "de@euro" and "de". The modifier
    // is cut off first because it stands after the encoding and would go with it at the dot.
    std::string loc = GetSystemLocale();
    std::string mod;
    if (size_t at = loc.find('@'); at != std::string::npos) {
        mod = loc.substr(at);
        loc.erase(at);
    }
    if (size_t dot = loc.find('.'); dot != std::string::npos) loc.erase(dot);
    std::vector<std::string> keys;
    // "C.UTF-8" has become "C" by now, so it gets no keys either and the plain values are used.
    if (loc.empty() || loc == "C" || loc == "POSIX") return keys;
    std::string lang = loc.substr(0, loc.find('_'));
    if (!mod.empty()) keys.push_back(loc + mod);
    keys.push_back(loc);
    if (lang != loc) {
        if (!mod.empty()) keys.push_back(lang + mod);
        keys.push_back(lang);
    }
    return keys;
}

bool IsTrue(const char* v) { return v && (!std::strcmp(v, "true") || !std::strcmp(v, "1")); }

}  // namespace

ZorDesktopEntry::ZorDesktopEntry(const char* path) : path_(path ? path : "") {
    // A failed load is no error here: the object can still be filled by the setters and saved as a
    // new file. isLoaded tells the two cases apart.
    if (!path_.empty()) load();
}

ZorDesktopEntry::~ZorDesktopEntry() = default;

// Reads the file into lines_, one Line for each line of text, in order. Earlier contents are
// dropped first, so a failed reload leaves the entry empty and pointers from the getters are no
// longer valid.
bool ZorDesktopEntry::load() {
    lines_.clear();
    loaded_ = false;
    unreadable_ = false;
    if (path_.empty()) return false;
    std::string text;
    const char* why = nullptr;
    int got = ZorReadRegularFile(path_, text, kMaxEntryBytes, &why);
    if (got != 0) {
        struct stat st;
        // lstat also finds a link that leads nowhere. Something is there but its contents are
        // unknown, so save refuses to replace it; a path with nothing there may be created.
        unreadable_ = lstat(path_.c_str(), &st) == 0;
        // A missing file is an entry still to be written; anything else
        // present and refused is worth one line.
        if (unreadable_) ZorLog("desktop entry %s skipped: %s", path_.c_str(), why ? why : "");
        return false;
    }
    std::vector<std::string> text_lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string one = text.substr(start, end - start);
        if (!one.empty() && one.back() == '\r') one.pop_back();
        text_lines.push_back(std::move(one));
        start = end + 1;
    }
    std::string group;
    bool hasMain = false;
    for (const std::string& text : text_lines) {
        Line line;
        line.text = text;
        std::string t = Trim(text);
        if (!t.empty() && t[0] == '[' && t.back() == ']') {
            group = t.substr(1, t.size() - 2);
            // The old group name is read as the main one, so findKey sees its keys. The header
            // line itself keeps its text and is saved unchanged.
            if (group == "KDE Desktop Entry") group = kMainGroup;
            if (group == kMainGroup) hasMain = true;
        } else if (!t.empty() && t[0] != '#') {
            size_t eq = t.find('=');
            if (eq != std::string::npos && !group.empty()) {
                line.key = Trim(t.substr(0, eq));
                line.raw = Trim(t.substr(eq + 1));
                // Both forms are kept: value for the getters, raw for saving and for splitting
                // lists, where "\;" and ';' must still differ.
                line.value = Unescape(line.raw);
            }
        }
        // Comments, blank lines and headers carry their group too, with an empty key. setValue
        // needs this to find the end of the main group.
        line.group = group;
        lines_.push_back(line);
    }
    // A file without the main group isn't loaded, but its lines stay in lines_ and save writes
    // them below a new header.
    loaded_ = hasMain;
    return loaded_;
}

bool ZorDesktopEntry::save(int) {
    if (path_.empty()) return false;
    if (unreadable_) {
        ZorLog("can't write %s: its contents could not be read", path_.c_str());
        return false;
    }
    bool hasMain = false;
    for (const auto& l : lines_)
        if (l.group == kMainGroup) hasMain = true;
    std::string out;
    if (!hasMain) out = "[Desktop Entry]\n";
    for (const auto& l : lines_) {
        // A key line is put together from key and raw, so its escapes return unchanged while
        // blanks around '=' go: "Name = A" is saved as "Name=A". Keyless lines are written from
        // their text.
        if (!l.key.empty())
            out += l.key + "=" + l.raw + "\n";
        else
            out += l.text + "\n";
    }
    if (!WriteFileAtomically(path_, out, 0644)) {
        ZorLog("can't write %s: %s", path_.c_str(), std::strerror(errno));
        return false;
    }
    // The header was added to the output only, so the file is read again to bring lines_ in step
    // with it.
    if (!hasMain) load();
    loaded_ = true;
    return true;
}

// Returns the index in lines_, or -1. Keys of other groups, such as the Exec of an action, are
// passed over, and of a repeated key the first line counts. The index holds only until a line is
// inserted or erased.
int ZorDesktopEntry::findKey(const std::string& key) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].group == kMainGroup && lines_[i].key == key) return (int)i;
    return -1;
}

// Null means the key is missing, "" that it is there without a value. The text belongs to the
// entry: copy it before calling load or a setter.
const char* ZorDesktopEntry::getValue(const char* key) const {
    int i = key ? findKey(key) : -1;
    return i < 0 ? nullptr : lines_[i].value.c_str();
}

const char* ZorDesktopEntry::stringValue(const char* key) const {
    const char* v = getValue(key);
    return v ? v : "";
}

// Tries the translations best first and ends at the plain key. With "de_AT", a Name[de] is found
// after Name[de_AT] and before Name.
const char* ZorDesktopEntry::getLocaleValue(const char* key) const {
    if (!key) return "";
    for (const auto& loc : LocaleKeys()) {
        int i = findKey(std::string(key) + "[" + loc + "]");
        if (i >= 0) return lines_[i].value.c_str();
    }
    return stringValue(key);
}

int ZorDesktopEntry::listValue(const char* key, List<char>* out) const {
    int i = findKey(key);
    if (i < 0 || !out) return 0;
    int n = 0;
    // Splits raw, not value: decoding has already turned "\\" into "\", so "x\\;y" would look like
    // one item with an escaped ';'.
    for (const auto& item : SplitList(lines_[i].raw)) {
        out->InsertTail(ZorStrDup(item.c_str()));
        ++n;
    }
    return n;
}

// Gives a copy that outlives changes to the entry; the caller frees it with delete[].
char* ZorDesktopEntry::getUnknownValue(const char* key) const {
    const char* v = getValue(key);
    return v ? ZorStrDup(v) : nullptr;
}

// A Type and an untranslated Name are required, then Exec for an Application and URL for a Link.
// Other types pass with these two alone.
bool ZorDesktopEntry::isValid() const {
    const char* type = getType();
    if (!*type || !*getName()) return false;
    if (!std::strcmp(type, "Application")) return *getExec() != '\0';
    if (!std::strcmp(type, "Link")) return *getURL() != '\0';
    return true;
}

bool ZorDesktopEntry::isSuitable() const {
    const char* tryExec = getValue("TryExec");
    if (!tryExec || !*tryExec) return true;
    return FindFileInPATH(tryExec);
}

// code receives 0 for shown, -1 for hidden by the entry itself and -2 for ruled out by the current
// desktop. The first check wins, so a hidden entry gives -1 whatever its desktop lists say.
bool ZorDesktopEntry::isDisplayable(int* code) const {
    if (code) *code = 0;
    // In an autostart folder NoDisplay only keeps the entry out of menus
    // (XDG autostart); a disabled GNOME autostart entry counts as hidden.
    bool autostart = path_.find("/autostart/") != std::string::npos;
    const char* gnome = autostart ? getValue("X-GNOME-Autostart-enabled") : nullptr;
    if (IsTrue(getValue("Hidden")) || (!autostart && IsTrue(getValue("NoDisplay"))) ||
        (gnome && !std::strcmp(gnome, "false"))) {
        if (code) *code = -1;
        return false;
    }
    const char* env = std::getenv("XDG_CURRENT_DESKTOP");
    std::string desktops = env && *env ? env : "zor";
    auto current = [&](const std::string& name) {
        size_t start = 0;
        // For "GNOME:zor", 9 bytes long, start goes 0, 6, 10 and the loop ends. With "<=" an empty
        // last name is compared too, and substr at the very end is still allowed.
        while (start <= desktops.size()) {
            size_t end = desktops.find(':', start);
            if (end == std::string::npos) end = desktops.size();
            if (strcasecmp(desktops.substr(start, end - start).c_str(), name.c_str()) == 0)
                return true;
            start = end + 1;
        }
        return false;
    };
    int only = findKey("OnlyShowIn"), not_ = findKey("NotShowIn");
    bool shown = true;
    if (only >= 0) {
        // Once OnlyShowIn is there, a match is needed, so an empty list hides the entry on every
        // desktop. NotShowIn is asked afterwards and can only take the entry away again.
        shown = false;
        for (const auto& d : SplitList(lines_[only].raw))
            if (current(d)) shown = true;
    }
    if (shown && not_ >= 0) {
        for (const auto& d : SplitList(lines_[not_].raw))
            if (current(d)) shown = false;
    }
    if (!shown && code) *code = -2;
    return shown;
}

const char* ZorDesktopEntry::getType() const { return stringValue("Type"); }
const char* ZorDesktopEntry::getName() const { return stringValue("Name"); }
const char* ZorDesktopEntry::getLocalName() const { return getLocaleValue("Name"); }
const char* ZorDesktopEntry::getGenericName() const { return getLocaleValue("GenericName"); }
const char* ZorDesktopEntry::getComment() const { return getLocaleValue("Comment"); }
const char* ZorDesktopEntry::getExec() const { return stringValue("Exec"); }
const char* ZorDesktopEntry::getPath() const { return stringValue("Path"); }
bool ZorDesktopEntry::getTerminal() const { return IsTrue(getValue("Terminal")); }
const char* ZorDesktopEntry::getURL() const { return stringValue("URL"); }
const char* ZorDesktopEntry::getIcon() const { return getLocaleValue("Icon"); }
const char* ZorDesktopEntry::getIconContext() const { return stringValue("X-ZOR-IconContext"); }
bool ZorDesktopEntry::getHidden() const { return IsTrue(getValue("Hidden")); }
int ZorDesktopEntry::getCategories(List<char>* out) const { return listValue("Categories", out); }
int ZorDesktopEntry::getSortOrder(List<char>* out) const { return listValue("SortOrder", out); }

// Changes the lines in memory; save writes them. A null or empty value removes the key. A key with
// '=' or a newline would be read back as something else, and an empty one would match a comment or
// blank line in findKey, so these are refused.
void ZorDesktopEntry::setValue(const char* key, const char* value) {
    if (!key || !*key || std::strchr(key, '=') || std::strchr(key, '\n')) return;
    int i = findKey(key);
    if (!value || !*value) {
        if (i >= 0) lines_.erase(lines_.begin() + i);
        return;
    }
    if (i >= 0) {
        lines_[i].value = value;
        lines_[i].raw = Escape(value, false);
        return;
    }
    Line line;
    line.group = kMainGroup;
    line.key = key;
    line.value = value;
    line.raw = Escape(value, false);
    // After the last line of the main group; a new entry gets the group.
    int last = -1;
    for (size_t j = 0; j < lines_.size(); ++j)
        if (lines_[j].group == kMainGroup) last = (int)j;
    if (last < 0) {
        Line header;
        header.text = "[Desktop Entry]";
        header.group = kMainGroup;
        lines_.insert(lines_.begin(), header);
        last = 0;
    }
    // Keep blank lines that close the group after the new key.
    while (last > 0 && lines_[last].key.empty() && Trim(lines_[last].text).empty()) --last;
    lines_.insert(lines_.begin() + last + 1, line);
}

// Writes each item with its own ';' escaped and a closing ';' after it: "a;b" and "c" give
// "a\;b;c;". An empty list removes the key.
void ZorDesktopEntry::setList(const char* key, const List<char>* items) {
    if (!items || !items->head) {
        setValue(key, nullptr);
        return;
    }
    std::string raw;
    for (ListNode<char>* n = items->head; n; n = n->next) {
        if (!n->item) continue;
        raw += Escape(n->item, true) + ";";
    }
    // The placeholder must not be empty, or setValue would remove the line. Passing the joined
    // list instead would escape its backslashes a second time.
    setValue(key, "x");  // creates or finds the line, then the raw text is put in
    int i = findKey(key);
    if (i >= 0) {
        lines_[i].raw = raw;
        lines_[i].value = Unescape(raw);
    }
}

void ZorDesktopEntry::setType(const char* v) { setValue("Type", v); }
void ZorDesktopEntry::setName(const char* v) { setValue("Name", v); }
void ZorDesktopEntry::setLocalName(const char* v) {
    std::vector<std::string> keys = LocaleKeys();
    // Without a language getLocalName reads the plain Name, so that is the one to change.
    if (keys.empty()) {
        setValue("Name", v);
        return;
    }
    // The translation that getLocalName would read, else the language alone,
    // as translations are usually written (Name[ru]).
    for (const auto& k : keys) {
        std::string key = "Name[" + k + "]";
        if (findKey(key) >= 0) {
            setValue(key.c_str(), v);
            return;
        }
    }
    // The last key is the language alone: with "de_AT" and no translation yet, Name[de] is
    // written. A null or empty v has nothing to remove here and leaves the entry as it is.
    setValue(("Name[" + keys.back() + "]").c_str(), v);
}
void ZorDesktopEntry::setGenericName(const char* v) { setValue("GenericName", v); }
void ZorDesktopEntry::setComment(const char* v) { setValue("Comment", v); }
void ZorDesktopEntry::setExec(const char* v) { setValue("Exec", v); }
void ZorDesktopEntry::setPath(const char* v) { setValue("Path", v); }
// false is written out rather than removing the key, since the text passed on is never empty.
void ZorDesktopEntry::setTerminal(bool v) { setValue("Terminal", v ? "true" : "false"); }
void ZorDesktopEntry::setURL(const char* v) { setValue("URL", v); }
void ZorDesktopEntry::setIcon(const char* v) { setValue("Icon", v); }
void ZorDesktopEntry::setIconContext(const char* v) { setValue("X-ZOR-IconContext", v); }
void ZorDesktopEntry::setHidden(bool v) { setValue("Hidden", v ? "true" : "false"); }
void ZorDesktopEntry::setCategories(const List<char>* items) { setList("Categories", items); }
void ZorDesktopEntry::setSortOrder(const List<char>* items) { setList("SortOrder", items); }
