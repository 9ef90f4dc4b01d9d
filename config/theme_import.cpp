/*
 * Fills the font names and colours of the program from the current theme file or from a Qt 3 or Qt
 * 4 configuration file. ImportQtSettings picks the source by mode: 0 means the theme's own values,
 * 3 and 4 a Qt file whose font and palette texts are passed to LoadThemeFonts and LoadThemeColors.
 * The theme file is read for colours even when a Qt palette is given, because it decides which
 * colours are marked "qt" and taken from that palette. Fonts from Qt apply to the slots without
 * such a mark.
 */
#include "config/theme_import.h"

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/ini_file.h"
#include "config/load_config.h"
#include "config/set_variable.h"
#include "config/slot_fonts.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "widgets/colors.h"
#include "widgets/font_slots.h"
#include "wm/window_query.h"
#include "zorcore.h"

namespace {

// Ties a field number of the Qt palette text to a theme key and the variable it fills. The ROW
// macro makes the key from the variable's name, so renaming a variable also renames its key in the
// theme file.
struct ColorRow {
    int role;
    const char* key;
    XColor* color;
};

// Rows of the Qt palette table: the first 21 serve Qt 3, all 23 Qt 4.
#define ROW(role, var) \
    { role, #var, &var }
// One palette field can serve several settings: field 10 fills nine of them. The two tooltip rows
// must stay last, because Qt 3 stops before them, and the row counts below must follow any change
// to the table.
const ColorRow kColorRows[] = {
    ROW(0, MenuStringColor),
    ROW(0, DialogStringColor),
    ROW(0, SwitcherStringColor),
    ROW(10, TaskbarColor),
    ROW(10, MenuColor),
    ROW(10, MenuColor2),
    ROW(10, DialogColor),
    ROW(10, SwitcherColor),
    ROW(10, FrameColor),
    ROW(10, FrameActiveColor),
    ROW(10, PagerColor),
    ROW(10, PagerColor2),
    ROW(5, PagerActiveColor),
    ROW(12, SwitcherActiveColor),
    ROW(12, MenuActiveColor),
    ROW(13, MenuStringActiveColor),
    ROW(13, SwitcherStringActiveColor),
    ROW(1, ButtonColor),
    ROW(1, ButtonActiveColor),
    ROW(8, ButtonStringColor),
    ROW(8, ButtonStringActiveColor),
    ROW(18, TooltipColor),
    ROW(19, TooltipStringColor),
};
#undef ROW
constexpr int kQt3Rows = 21;
constexpr int kQt4Rows = 23;

// Copies at most max characters of a value.
std::string Bounded(const char* value, size_t max) {
    return std::string(value, strnlen(value, max));
}

bool LoadIni(CSimpleIniA* ini, const char* path) {
    // Must come before loading: SimpleIni ignores the UTF-8 choice once it holds data.
    ini->SetUnicode(true);
    return LoadIniFile(ini, path);
}

const char* QtFileName(int mode) { return mode == 3 ? "qtrc" : "Trolltech.conf"; }

const char* QtFontValue(const CSimpleIniA& ini, int mode) {
    return mode == 3 ? ini.GetValue("General", "font", nullptr)
                     : ini.GetValue("Qt", "font", nullptr);
}

const char* QtPaletteValue(const CSimpleIniA& ini, int mode) {
    if (mode == 3) return ini.GetValue("Palette", "active", nullptr);
    // The doubled backslash is one character in the key, which reads Palette\active in the file.
    if (mode == 4) return ini.GetValue("Qt", "Palette\\active", nullptr);
    return nullptr;
}

// Size field: a decimal size rounds up only above .5 (10.5 gives 10).
long WholeSize(const std::string& size) {
    if (size.find('.') != std::string::npos) {
        double v = std::strtod(size.c_str(), nullptr);
        // Converting a double outside the target's range is undefined, so such sizes become 0
        // before the cast.
        if (!std::isfinite(v) || v > INT_MAX || v < INT_MIN) return 0;
        double whole = std::trunc(v);
        return static_cast<long>(whole) + (v - whole > 0.5 ? 1 : 0);
    }
    long v = std::strtol(size.c_str(), nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v;
}

// A missing font entry falls back to the theme file's own names by calling LoadThemeFonts with
// mode 0.
int LoadFontFromQt(const char* path, const CSimpleIniA& ini, int mode, bool force) {
    const char* raw = QtFontValue(ini, mode);
    if (!raw || !*raw) {
        LogMessage("Can't get font  from %s, use own dar-od font settings", path);
        return LoadThemeFonts(nullptr, 0, force);
    }
    std::string value = raw;
    // Each end is tested by itself, so a quote at one end alone is removed too.
    if (!value.empty() && value.front() == '"') value.erase(0, 1);
    if (!value.empty() && value.back() == '"') value.pop_back();
    return LoadThemeFonts(value.c_str(), mode, force);
}

int LoadPaletteFromQt(const char* path, const CSimpleIniA& ini, int mode) {
    const char* value = QtPaletteValue(ini, mode);
    if (!value || !*value) {
        LogMessage("Can't get palette from %s, use own dar-od color settings", path);
        return LoadThemeColors(nullptr, 0);
    }
    return LoadThemeColors(value, mode);
}

}  // namespace

// Builds the path in the same way as SaveSettings, so values saved at exit are read from the same
// file.
std::string ThemeFilePath() {
    const char* dir = GetZorDir(ZOR_DIR_THEME);
    return std::string(dir ? dir : "") + "/current.themerc" + (gConfigSuffix ? gConfigSuffix : "");
}

// Uses fields 0, 1, 4 and 5 of the comma-separated description: family, size, weight and italic.
// "Sans,10,-1,5,50,0" gives "Sans-10:normal" for Xft, and
// "-*-Sans-medium-r-normal-*-13-*-96-96-*-*-*-*" otherwise at 96 dpi.
bool QtFontToName(const char* description, bool xft, bool bold, double dpiX, double dpiY,
                  std::string* out) {
    char* f[4] = {GetNthField(description, 0, ","), GetNthField(description, 1, ","),
                  GetNthField(description, 4, ","), GetNthField(description, 5, ",")};
    const bool complete = f[0] && f[1] && f[2] && f[3];
    std::string family = complete ? f[0] : "", size = complete ? f[1] : "";
    const int weight = complete ? std::atoi(f[2]) : 0;
    const bool italic = complete && f[3][0] != '0';
    // The fields are copied into strings above and freed before the early return, so an incomplete
    // description leaks nothing.
    for (char* p : f) std::free(p);
    if (!complete || !out) return false;

    const bool decimal = size.find('.') != std::string::npos;
    const long whole = WholeSize(size);
    if (xft) {
        // A decimal size goes in rounded, as "11" for 10.6; a whole one is copied as text, at most
        // 16 characters of it.
        std::string text = family + "-" + (decimal ? std::to_string(whole) : size.substr(0, 16));
        // The bold request overrides the weight in the description. A weight outside the listed
        // values adds no style, leaving the choice to font matching.
        if (bold)
            text += ":bold";
        else if (weight == 25 || weight == 50)
            text += ":normal";
        else if (weight == 63)
            text += ":medium";
        else if (weight == 75 || weight == 87)
            text += ":bold";
        if (italic) text += ":italic";
        *out = text;
        return true;
    }
    std::string text = "-*-" + family;
    if (bold)
        text += "-bold";
    else if (weight == 25 || weight == 50)
        text += "-medium";
    else if (weight == 63)
        text += "-demibold";
    else if (weight == 75 || weight == 87)
        text += "-bold";
    text += italic ? "-i" : "-r";
    text += "-normal-*-";
    // Ten times the point size is in tenths of a point, and an inch has 720 of those: size 10 at
    // 96 dpi gives 9600/720, cut from 13.33 to 13.
    const double pixels = 10.0 * static_cast<double>(whole) * dpiY / 720.0;
    // Infinite, NaN or huge values are tamed first, because casting them to long would be
    // undefined.
    auto clampInt = [](double v) {
        if (!std::isfinite(v)) return 0L;
        return static_cast<long>(std::trunc(std::clamp(v, -1e9, 1e9)));
    };
    text += std::to_string(clampInt(pixels)) + "-*-";
    text += std::to_string(clampInt(dpiX)) + "-";
    text += std::to_string(clampInt(dpiY)) + "-";
    text += "*-*-*-*";
    *out = text;
    return true;
}

// Without a description or with mode 0, each slot takes its name from the theme file and keeps its
// current one when the key is absent or empty. With a description, the slots in use get the same
// font, the bold taskbar slot its bold form.
int LoadThemeFonts(const char* description, int mode, bool force) {
    const int count = FontSlotCount();
    if (!description || !*description || mode == 0) {
        const std::string path = ThemeFilePath();
        CSimpleIniA ini;
        if (!LoadIni(&ini, path.c_str())) {
            LogMessage("Can't load theme %s file", path.c_str());
            return 0;
        }
        for (int slot = 0; slot < count; ++slot) {
            const char* raw = ini.GetValue("Variables", gFontTable[slot].key, nullptr);
            if (!raw || !*raw) continue;
            std::string value = Bounded(raw, 255);
            // raw was checked for emptiness, so front() is valid. A value that is a lone quote is
            // empty after the erase, and pop_back on it would be undefined.
            if (value.front() == '"') {
                value.erase(0, 1);
                if (!value.empty()) value.pop_back();
            }
            // With force the font is opened at once and the slot's handles change; otherwise just
            // the name is stored, for a later CreateFonts to open.
            if (force)
                LoadFontSet(slot, value.c_str(), true);
            else
                SetOwnedText(gFontTable[slot].name, value.c_str());
        }
        return 1;
    }
    std::string normal, bold;
    // Both names are built before the first slot is touched, so an incomplete description changes
    // none of them.
    if (!QtFontToName(description, UseXft, false, gDpiX, gDpiY, &normal) ||
        !QtFontToName(description, UseXft, true, gDpiX, gDpiY, &bold))
        return 0;
    for (int slot = 0; slot < count; ++slot) {
        const std::string& name = slot == FONT_TASKBAR_BOLD ? bold : normal;
        if (force)
            LoadFontSet(slot, name.c_str(), true);
        else
            SetOwnedText(gFontTable[slot].name, name.c_str());
    }
    return 1;
}

// Works in two passes: plain colours of the theme file are stored at once and rows marked "qt" are
// noted, then the noted rows are filled from the palette.
int LoadThemeColors(const char* palette, int mode) {
    const bool paletteCounts = palette && *palette && mode != 0;
    const std::string path = ThemeFilePath();
    CSimpleIniA ini;
    if (!LoadIni(&ini, path.c_str())) {
        LogMessage("Can't load theme %s file", path.c_str());
        return 0;
    }
    bool fromQt[kQt4Rows] = {};
    for (int i = 0; i < kQt4Rows; ++i) {
        const ColorRow& row = kColorRows[i];
        const char* raw = ini.GetValue("Variables", row.key, nullptr);
        if (!raw || !*raw) continue;
        const std::string value = Bounded(raw, 49);
        if (strcasecmp(value.c_str(), "qt") == 0) {
            // Without a usable palette the mark stays false, and the colour keeps its present
            // value.
            fromQt[i] = paletteCounts;
            continue;
        }
        XColor c{};
        if (GetColorByName(value.c_str(), &c) == 0)
            *row.color = c;
        else
            LogMessage("Can't get color by name \"%s\"", value.c_str());
    }
    // The colours of the first pass stay in place here; 1 is returned only after the palette pass.
    if (mode != 3 && mode != 4) return 0;
    const int rows = mode == 3 ? kQt3Rows : kQt4Rows;
    const char* separator = mode == 3 ? "^e" : ", ";
    for (int i = 0; i < rows; ++i) {
        if (!fromQt[i]) continue;
        // Fields count from 0, so role 10 reads the eleventh entry of the palette. The returned
        // text is freed at the end of each round, and free accepts null.
        char* field = GetNthField(palette, kColorRows[i].role, separator);
        XColor c{};
        if (field && GetColorByName(field, &c) == 0)
            *kColorRows[i].color = c;
        else
            LogMessage("Can't get color by name \"%s\"", field ? field : "");
        std::free(field);
    }
    return 1;
}

// The partial results are combined with "or", so 1 means that at least one part was loaded, not
// that both were.
int ImportQtSettings(int paletteMode, int fontMode, bool force) {
    int result = 0;
    if (UseQtPalette != 0 && paletteMode == 0) result |= LoadThemeColors(nullptr, 0);
    if (UseQtFont != 0 && fontMode == 0) result |= LoadThemeFonts(nullptr, 0, force);
    if (paletteMode <= 2 && fontMode <= 2) return result;

    // The return above has dealt with two low modes, so equal modes are both above 2 here, and one
    // file serves font and palette.
    if (paletteMode == fontMode) {
        char* path = FindQtConfigFile(QtFileName(fontMode));
        if (!path) {
            std::fputs("Can't find Qt config file\n", stderr);
            return result;
        }
        std::fprintf(stderr, "QSettings path=%s for Qt Font and Palette\n", path);
        CSimpleIniA ini;
        if (LoadIni(&ini, path)) {
            result |= LoadFontFromQt(path, ini, fontMode, force);
            result |= LoadPaletteFromQt(path, ini, paletteMode);
        }
        // The path comes as an array and is released with delete[], even when the file could not
        // be loaded.
        delete[] path;
        return result;
    }
    // With different modes each part looks for its own file: font mode 3 with palette mode 4 reads
    // qtrc, then Trolltech.conf. A file not found skips its part and leaves the other unaffected.
    if (fontMode > 2) {
        if (char* path = FindQtConfigFile(QtFileName(fontMode))) {
            std::fprintf(stderr, "QSettings path=%s for Qt Font\n", path);
            CSimpleIniA ini;
            if (LoadIni(&ini, path)) result |= LoadFontFromQt(path, ini, fontMode, force);
            delete[] path;
        }
    }
    if (paletteMode > 2) {
        if (char* path = FindQtConfigFile(QtFileName(paletteMode))) {
            std::fprintf(stderr, "QSettings path=%s for Qt Palette\n", path);
            CSimpleIniA ini;
            // QtPaletteValue knows keys for modes 3 and 4 alone, so other modes load no palette.
            if (LoadIni(&ini, path) && (paletteMode == 3 || paletteMode == 4))
                result |= LoadPaletteFromQt(path, ini, paletteMode);
            delete[] path;
        }
    }
    return result;
}
