/*
 * Writes settings that may have changed during the session back into two INI-style files, the
 * current theme file and the session settings file. SaveSettings checks that the configuration
 * folder exists, then UpdateIniFile loads each file, lets a fill function put values into it and
 * saves the result through an atomic write. Keys that the fill does not touch keep the values they
 * were loaded with. A refused value or a failed save is remembered in a flag instead of ending the
 * work, so the remaining values and the second file are still attempted.
 */
#include "config/save_settings.h"

#include <X11/extensions/Xrender.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "config/ini_file.h"
#include "config/var_ini.h"
#include "config/variables.h"
#include "core/atomic_file.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "services/keyboard_layout.h"
#include "shell/pager.h"
#include "shell/taskbar.h"
#include "shell/wallpaper.h"
#include "zorcore.h"

bool gClockMessageFormatChanged = false;

namespace {

// Null becomes an empty text, because appending a null pointer to a std::string is undefined.
const char* Suffix() { return gConfigSuffix ? gConfigSuffix : ""; }

// Sets keys in the "Variables" section and gathers failures in ok_, which does not return to true
// once cleared. It keeps a reference, so the INI object must outlive the writer.
class SettingsWriter {
public:
    explicit SettingsWriter(CSimpleIniA& ini) : ini_(ini) {}

    void SetRaw(const char* key, const char* value) {
        // SimpleIni reports errors as negative codes; updating and inserting a key both give
        // positive ones.
        if (ini_.SetValue("Variables", key, value) < 0) ok_ = false;
    }
    void SetBool(const char* key, bool v) { SetRaw(key, v ? "true" : "false"); }
    void SetInt(const char* key, int v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", v);
        SetRaw(key, buf);
    }
    void SetUnsigned(const char* key, unsigned v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%u", v);
        SetRaw(key, buf);
    }
    void SetText(const char* key, const char* v) {
        std::string quoted;
        // A value that cannot be quoted is skipped, so the key keeps what the loaded file held.
        if (!QuoteRcValue(v, &quoted)) {
            LogMessage("Value of %s can't be written back: %s", key, v);
            ok_ = false;
            return;
        }
        SetRaw(key, quoted.c_str());
    }
    bool ok() const { return ok_; }

private:
    CSimpleIniA& ini_;
    bool ok_ = true;
};

// The text is built in memory first, so a failure to serialize leaves the file on disk untouched.
bool SaveIni(CSimpleIniA& ini, const std::string& path) {
    std::string text;
    if (ini.Save(text) < 0) return false;
    return WriteFileAtomically(path, text);
}

void WriteThemeValues(SettingsWriter& w) {
    static const char* const kPositions[] = {"Bottom", "Top", "Left", "Right"};
    w.SetBool("UseTaskbar", UseTaskbar);
    // The order of kPositions gives the stored number its word: 2 is written as "Left". A number
    // outside 0 to 3 would index past the array, so it becomes "Bottom".
    w.SetRaw("TaskbarPosition",
             kPositions[TaskbarPosition >= 0 && TaskbarPosition < 4 ? TaskbarPosition : 0]);
    w.SetBool("TaskbarAutoHide", TaskbarAutoHide);
    w.SetBool("OnTopTaskbar", OnTopTaskbar);
    w.SetBool("FixedTaskbar", FixedTaskbar);
    w.SetUnsigned("TaskbarRows", static_cast<unsigned>(TaskbarRows));
    w.SetBool("UseStartButton", UseStartButton);
    w.SetBool("UsePager", UsePager);
    w.SetBool("OnTopPager", OnTopPager);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%dx%d", PagingSize.first, PagingSize.second);
    w.SetRaw("PagingSize", buf);
    // A maximized or embedded pager has no free-standing geometry worth keeping, so the file's
    // earlier value stays.
    if (gPager && !gPager->IsMaximized() && !EmbeddedPager) {
        const Rect& r = gPager->frameRect;
        // The nearest screen corner with offset 0.
        bool left = r.x <= static_cast<int32_t>(gScreenRect.width / 2);
        // On a 1920 by 1080 screen the halves are 960 and 540: a frame at 1500, 20 around a 200 by
        // 100 page area is written as 200x100-0+0.
        bool top = r.y <= static_cast<int32_t>(gScreenRect.height / 2);
        // The size is the page area's: the frame adds its border and title.
        std::snprintf(buf, sizeof buf, "%dx%d%s0%s0", static_cast<int>(gPager->geometry.width),
                      static_cast<int>(gPager->geometry.height), left ? "+" : "-", top ? "+" : "-");
        w.SetRaw("PagerGeometry", buf);
    }
    if (gWallPaperChanged && WallPaper) w.SetText("WallPaper", WallPaper);
    if (gTaskbar) {
        // The taskbar holds its own clock format; it is written when it differs from the setting,
        // and a null setting counts as different.
        const char* clock = gTaskbar->clockFormat;
        if (clock && (!ClockFormat || std::strcmp(clock, ClockFormat) != 0))
            w.SetText("ClockFormat", clock);
        if (ClockMessageFormat && gClockMessageFormatChanged)
            w.SetText("ClockMessageFormat", ClockMessageFormat);
        // Sizes and fonts are stored together, since fonts that follow the height would not fit a
        // size from another session. Empty font names are skipped.
        if (gTaskbarHeightChanged) {
            w.SetInt("TaskbarHeight", TaskbarHeight);
            w.SetInt("TaskbarButtonHeight", TaskbarButtonHeight);
            w.SetInt("TrayIconSize", TrayIconSize);
            if (TaskbarFontsAutoResize) {
                if (TaskbarFont && *TaskbarFont) w.SetText("TaskbarFont", TaskbarFont);
                if (UseBoldFont && TaskbarBoldFont && *TaskbarBoldFont)
                    w.SetText("TaskbarBoldFont", TaskbarBoldFont);
                if (TaskbarClockFont && *TaskbarClockFont)
                    w.SetText("TaskbarClockFont", TaskbarClockFont);
            }
        }
    }
    w.SetInt("DoubleClickTime", DoubleClickTime);
    if (gKeyboardLayout)
        w.SetBool("baseKBLayout", static_cast<int32_t>(gKeyboardLayout->currentGroup) ==
                                      gKeyboardLayout->baseLayout);
}

// Loads the INI file, lets `fill` set its values in "Variables" and saves
// it; false (logged) when it can't be read or saved or a value was refused.
template <class Fill>
bool UpdateIniFile(const std::string& path, Fill fill) {
    CSimpleIniA ini;
    if (!LoadIniFile(&ini, path.c_str())) {
        LogMessage("Can't open %s", path.c_str());
        return false;
    }
    SettingsWriter w(ini);
    fill(w);
    // Read before saving, and the save runs even after a refusal, so the accepted values still
    // reach the file.
    bool ok = w.ok();
    if (!SaveIni(ini, path)) {
        LogMessage("Can't save in %s", path.c_str());
        ok = false;
    }
    return ok;
}

}  // namespace

bool QuoteRcValue(const char* value, std::string* out) {
    if (!value || !out) return false;
    size_t len = std::strlen(value);
    if (len && value[len - 1] == '\\') return false;
    if (std::strpbrk(value, "\r\n")) return false;
    out->assign(1, '"');
    for (const char* p = value; *p; ++p) {
        // The text say "hi" has 8 characters and becomes 12: two added backslashes and the two
        // enclosing quotes.
        if (*p == '"') out->push_back('\\');
        out->push_back(*p);
    }
    out->push_back('"');
    return true;
}

int SaveSettings() {
    if (!UseDesktop) return 0;
    const char* config = GetZorDir(ZOR_DIR_CONFIG);
    struct stat st;
    // stat follows symbolic links, so a link to a folder is accepted as the configuration folder.
    if (!config || stat(config, &st) != 0 || !S_ISDIR(st.st_mode)) {
        LogMessage("No %s, can't save anything at exit", config ? config : "");
        return 0;
    }
    zorSessionSaveName(gSessionName);
    bool ok = true;

    const char* themeDir = GetZorDir(ZOR_DIR_THEME);
    std::string theme = std::string(themeDir ? themeDir : "") + "/current.themerc" + Suffix();
    // A failure here only clears ok; the session file below is independent of the theme file and
    // is still updated.
    if (!UpdateIniFile(theme, WriteThemeValues)) ok = false;
    std::string sessrc = std::string(config) + "/sessrc" + Suffix();
    if (!UpdateIniFile(sessrc,
                       [](SettingsWriter& w) { w.SetInt("DefaultExitItem", DefaultExitItem); }))
        ok = false;
    if (ok) return 1;
    LogMessage("Can't save some parametes");
    return 0;
}
