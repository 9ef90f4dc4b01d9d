/*
 * Sets how Xft renders text and opens fonts under those settings. InitXftDefaults starts from the
 * display's own defaults and adjusts the resolution; ApplyXftSettings parses a settings text, or
 * the user's resource files when it is empty, installs what differs as the display's defaults and
 * reloads the fonts. The mask in gXftSettings marks the values that were given, and the getters
 * report only those. gXftForcedAntialias carries the decision to smooth text from both functions
 * into OpenXftFont.
 */
#include "widgets/xft_settings.h"

#include <X11/Xresource.h>
#include <fontconfig/fontconfig.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/slot_fonts.h"
#include "core/globals.h"
#include "core/log.h"
#include "zorcore.h"

XftSettings gXftSettings;
// While set, OpenXftFont reopens a font that came back without antialiasing.
bool gXftForcedAntialias = false;
// The resolution before InitXftDefaults caps it; 0 until that has run.
double gXftDpi = 0;

namespace {

// The six values of a pattern that Xft filled with its defaults.
struct PatternValues {
    int antialias = 0, hinting = 0, rgba = 0, lcdfilter = 0, hintstyle = 0;
    double dpi = 0;
};

// A key the pattern lacks leaves its value at 0.
PatternValues ReadPattern(FcPattern* p) {
    PatternValues v;
    FcBool b;
    if (FcPatternGetBool(p, FC_ANTIALIAS, 0, &b) == FcResultMatch) v.antialias = b ? 1 : 0;
    if (FcPatternGetBool(p, FC_HINTING, 0, &b) == FcResultMatch) v.hinting = b ? 1 : 0;
    FcPatternGetInteger(p, FC_HINT_STYLE, 0, &v.hintstyle);
    FcPatternGetInteger(p, FC_LCD_FILTER, 0, &v.lcdfilter);
    FcPatternGetInteger(p, FC_RGBA, 0, &v.rgba);
    FcPatternGetDouble(p, FC_DPI, 0, &v.dpi);
    return v;
}

// Adding to a pattern appends to the key's list while readers take entry 0, so the old value must
// be deleted first or it would still win.
void ReplaceBool(FcPattern* p, const char* key, bool value) {
    FcPatternDel(p, key);
    FcPatternAddBool(p, key, value ? FcTrue : FcFalse);
}

void ReplaceInteger(FcPattern* p, const char* key, int value) {
    FcPatternDel(p, key);
    FcPatternAddInteger(p, key, value);
}

void ReplaceDouble(FcPattern* p, const char* key, double value) {
    FcPatternDel(p, key);
    FcPatternAddDouble(p, key, value);
}

// A pattern holding Xft's current defaults for the screen (caller destroys).
FcPattern* DefaultsPattern(Display* display, int screen) {
    FcPattern* p = FcPatternCreate();
    if (p) XftDefaultSubstitute(display, screen, p);
    return p;
}

// Brings fontconfig's configuration up to date (re-read when its files
// changed; a forced re-initialisation leaks inside fontconfig on every
// call) and makes the pattern Xft's defaults for the display (Xft takes the
// pattern).
void InstallDefaults(Display* display, FcPattern* p) {
    FcInitBringUptoDate();
    if (!XftDefaultSet(display, p)) FcPatternDestroy(p);
}

// Xft.dpi of the user's resource files.
int ReadResourceDpi(XftSettings* settings) {
    // The second file is tried only when the first cannot be loaded; the two are not merged. The
    // result is 0 only when neither loads: a missing or unreadable Xft.dpi still returns 1, with
    // the mask unchanged.
    const char* home = GetZorDir(ZOR_DIR_HOME);
    std::string base = home ? home : "";
    XrmInitialize();
    XrmDatabase db = XrmGetFileDatabase((base + "/.Xresources").c_str());
    if (!db) db = XrmGetFileDatabase((base + "/.Xdefaults").c_str());
    if (!db) {
        LogMessage("Cant get xrm database");
        return 0;
    }
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char text[4096];
        std::strncpy(text, value.addr, sizeof text - 1);
        text[sizeof text - 1] = '\0';
        char* end = nullptr;
        double dpi = std::strtod(text, &end);
        // An unmoved end means no number was found. Fractions such as 96.5 are kept here, unlike
        // in the settings text.
        if (end != text) {
            settings->dpi = dpi;
            settings->mask |= XFT_MASK_DPI;
        }
    }
    // value.addr points into the database, so it can only be destroyed once the text has been
    // copied.
    XrmDestroyDatabase(db);
    return 1;
}

// The leading decimal integer of a field, 0 when none (clamped to int).
int LeadingInteger(const std::string& field) {
    // strtol saturates at the limits of long, which may be wider than int; a plain cast could then
    // turn a huge number into a small or negative one.
    long v = std::strtol(field.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

// Takes over Xft's values without setting mask bits, so the getters still report nothing as given.
// Resolutions a little above 96 are pulled down to it: with lowOffset 4, 99 becomes 96 and 100
// stays.
void InitXftDefaults(Display* display, int screen, double antialiasAbove, double lowOffset,
                     double maximum) {
    if (!display) return;
    FcPattern* p = DefaultsPattern(display, screen);
    if (!p) return;
    PatternValues v = ReadPattern(p);
    gXftSettings.antialias = static_cast<uint32_t>(v.antialias);
    gXftSettings.hinting = static_cast<uint32_t>(v.hinting);
    gXftSettings.hintstyle = static_cast<uint32_t>(v.hintstyle);
    gXftSettings.lcdfilter = static_cast<uint32_t>(v.lcdfilter);
    gXftSettings.rgba = static_cast<uint32_t>(v.rgba);
    double dpi = v.dpi;
    if (dpi < 96 + lowOffset) dpi = 96;
    // Stored before the cap: with a maximum of 120, a display of 144 keeps 144 here, while the
    // settings and the pattern get 120.
    gXftDpi = dpi;
    if (dpi > maximum) {
        dpi = maximum;
        ReplaceDouble(p, FC_DPI, maximum);
    }
    gXftSettings.dpi = dpi;
    // Compares the capped resolution, so a maximum at or below antialiasAbove means smoothing is
    // not forced here.
    if (dpi > antialiasAbove) {
        ReplaceBool(p, FC_ANTIALIAS, true);
        gXftForcedAntialias = true;
    }
    InstallDefaults(display, p);
}

bool GetXftResolution(double* dpi) {
    if (!dpi || gXftDpi <= 0) return false;
    *dpi = gXftDpi;
    return true;
}

void ClearXftSettings() { gXftSettings = XftSettings{}; }

// Reads up to four fields parted by single blanks: resolution, antialiasing, subpixel order and
// hinting. "96 True rgb hintslight" gives dpi 96, antialias 1, rgba 1, hinting 1 and hintstyle 1.
// Fields left out at the end keep their mask bits clear, so the defaults stand for them.
int ParseXftSettings(XftSettings* settings, const char* text) {
    if (!settings) return 0;
    if (!text || !*text) return ReadResourceDpi(settings);

    char buffer[4096];
    std::strncpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    std::string rest = buffer;
    std::string fields[4];
    int count = 0;
    // Stops after three cuts, so the fourth field takes all the remaining text, blanks included.
    // Two blanks in a row make an empty field and shift the later ones.
    while (count < 3) {
        size_t blank = rest.find(' ');
        if (blank == std::string::npos) break;
        fields[count++] = rest.substr(0, blank);
        rest = rest.substr(blank + 1);
    }
    fields[count++] = rest;

    int dpi = LeadingInteger(fields[0]);
    if (dpi > 0) {
        settings->dpi = dpi;
        settings->mask |= XFT_MASK_DPI;
    }
    if (count > 1) {
        // Leaving out the first letter accepts both True and true. Any other word leaves the bit
        // clear.
        if (fields[1].find("rue") != std::string::npos) {
            settings->antialias = 1;
            settings->mask |= XFT_MASK_ANTIALIAS;
        } else if (fields[1].find("alse") != std::string::npos) {
            settings->antialias = 0;
            settings->mask |= XFT_MASK_ANTIALIAS;
        }
    }
    if (count > 2) {
        // The place in the list plus one is fontconfig's constant, so the order must not change.
        // An unknown word gives 0, fontconfig's unknown order, and still counts as given.
        static const char* const kOrders[] = {"rgb", "bgr", "vrgb", "vbgr", "none"};
        settings->rgba = 0;
        for (int i = 0; i < 5; ++i)
            if (fields[2] == kOrders[i]) settings->rgba = static_cast<uint32_t>(i + 1);
        settings->mask |= XFT_MASK_RGBA;
    }
    if (count > 3) {
        const std::string& h = fields[3];
        // The presence of a fourth field turns hinting on; the word in it only selects the style.
        settings->hinting = 1;
        settings->mask |= XFT_MASK_HINTING;
        // The index is fontconfig's hint style, from 0 for none to 3 for full. Words are searched
        // for inside the field, so both "slight" and "hintslight" match.
        static const char* const kStyles[] = {"none", "slight", "medium", "full"};
        for (int i = 0; i < 4; ++i) {
            if (h.find(kStyles[i]) != std::string::npos) {
                settings->hintstyle = static_cast<uint32_t>(i);
                settings->mask |= XFT_MASK_HINTSTYLE;
                break;
            }
        }
    }
    return 1;
}

void ApplyXftSettings(const char* text) {
    const bool forced = gXftForcedAntialias;
    // Cleared first so that values from an earlier text do not survive with their mask bits.
    ClearXftSettings();
    gXftForcedAntialias = forced;
    ParseXftSettings(&gXftSettings, text);
    // Without a display the parsed values are only stored.
    if (!gDisplay) return;
    FcPattern* p = DefaultsPattern(gDisplay, gScreen);
    if (!p) return;
    PatternValues v = ReadPattern(p);
    // A reference, so the cap on dpi below is seen through s as well.
    const XftSettings& s = gXftSettings;
    // Only values that differ from the current defaults are replaced. When antialiasing already
    // matches, gXftForcedAntialias keeps its earlier state.
    if ((s.mask & XFT_MASK_ANTIALIAS) && static_cast<int>(s.antialias) != v.antialias) {
        ReplaceBool(p, FC_ANTIALIAS, s.antialias != 0);
        gXftForcedAntialias = s.antialias == 1;
    }
    if ((s.mask & XFT_MASK_HINTING) && static_cast<int>(s.hinting) != v.hinting)
        ReplaceBool(p, FC_HINTING, s.hinting != 0);
    if ((s.mask & XFT_MASK_RGBA) && static_cast<int>(s.rgba) != v.rgba)
        ReplaceInteger(p, FC_RGBA, static_cast<int>(s.rgba));
    if ((s.mask & XFT_MASK_LCDFILTER) && static_cast<int>(s.lcdfilter) != v.lcdfilter)
        ReplaceInteger(p, FC_LCD_FILTER, static_cast<int>(s.lcdfilter));
    if ((s.mask & XFT_MASK_HINTSTYLE) && static_cast<int>(s.hintstyle) != v.hintstyle)
        ReplaceInteger(p, FC_HINT_STYLE, static_cast<int>(s.hintstyle));
    if ((s.mask & XFT_MASK_DPI) && s.dpi > 0) {
        // Values above 120 are cut in the stored settings too, so 144 is both kept and installed
        // as 120.
        if (gXftSettings.dpi > 120) gXftSettings.dpi = 120;
        if (gXftSettings.dpi != v.dpi) ReplaceDouble(p, FC_DPI, gXftSettings.dpi);
    }
    // The new defaults must be in place before the reload, since fonts take them when they are
    // opened.
    InstallDefaults(gDisplay, p);
    ReloadFonts(true);
}

namespace {

// Font openings under way (an I/O error can end the program inside one).
int gFontsBeingOpened = 0;

}  // namespace

// Does nothing during an opening, as FcFini would free data that the interrupted call is still
// using.
void FinishFontconfig() {
    if (gFontsBeingOpened == 0) FcFini();
}

// Tells font name styles apart by their dashes. 14 is a complete XLFD name; a smaller count is a
// shortened one, accepted only with a star, so "-*-fixed-*" gives 3. Everything else is 0, such as
// "Sans-12", whose dash sets off a size.
int CountXlfdFields(const char* name) {
    if (!name || !*name) return 0;
    int dashes = 0;
    bool star = false;
    for (const char* c = name; *c; ++c) {
        if (*c == '-') ++dashes;
        if (*c == '*') star = true;
    }
    if (dashes == 0 || dashes > 14) return 0;
    if (dashes == 14) return 14;
    return star ? dashes : 0;
}

namespace {

XftFont* OpenCompleteXlfd(const char* name) {
    FcPattern* pattern = XftXlfdParse(name, False, True);
    if (!pattern) {
        LogMessage("Can't parse XLFD name of font %s", name);
        return nullptr;
    }
    // Set before the match, because the match fills in defaults only for keys the pattern lacks.
    FcPatternAddBool(pattern, FC_ANTIALIAS, gXftForcedAntialias ? FcTrue : FcFalse);
    FcResult result;
    FcPattern* match = XftFontMatch(gDisplay, gScreen, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        LogMessage("Can't match pattern for font %s", name);
        return nullptr;
    }
    // An opened font takes over the match; only after a failure must it be destroyed here.
    XftFont* font = XftFontOpenPattern(gDisplay, match);
    if (!font) {
        FcPatternDestroy(match);
        LogMessage("Can't open pattern for font %s", name);
    }
    return font;
}

}  // namespace

XftFont* OpenXftFont(const char* name) {
    if (!name || !*name || !gDisplay) return nullptr;
    // The destructor lowers the count on every return. If the program exits from inside an
    // opening, the stack is not unwound and the count stays up, which is what FinishFontconfig
    // looks at.
    struct Opening {
        Opening() { ++gFontsBeingOpened; }
        ~Opening() { --gFontsBeingOpened; }
    } opening;
    XftFont* font = nullptr;
    // The count picks the parser to try first: XLFD for names that look like one, fontconfig
    // otherwise. The other follows if it fails, so a misjudged name can still open.
    const int fields = CountXlfdFields(name);
    if (fields == 14) {
        font = OpenCompleteXlfd(name);
        if (!font) font = XftFontOpenXlfd(gDisplay, gScreen, name);
        if (!font) font = XftFontOpenName(gDisplay, gScreen, name);
    } else if (fields == 0) {
        font = XftFontOpenName(gDisplay, gScreen, name);
        if (!font) font = XftFontOpenXlfd(gDisplay, gScreen, name);
    } else {
        font = XftFontOpenXlfd(gDisplay, gScreen, name);
        if (!font) font = XftFontOpenName(gDisplay, gScreen, name);
    }
    if (!font) return nullptr;
    FcBool antialiased = FcFalse;
    if (gXftForcedAntialias &&
        (FcPatternGetBool(font->pattern, FC_ANTIALIAS, 0, &antialiased) != FcResultMatch ||
         !antialiased)) {
        // The pattern belongs to the open font, so a duplicate is changed. The first font is
        // closed only once the smooth one is open; if that fails, the first is returned.
        FcPattern* again = FcPatternDuplicate(font->pattern);
        if (again) {
            ReplaceBool(again, FC_ANTIALIAS, true);
            XftFont* smooth = XftFontOpenPattern(gDisplay, again);
            if (smooth) {
                XftFontClose(gDisplay, font);
                return smooth;
            }
            FcPatternDestroy(again);
        }
    }
    return font;
}

namespace {

// Leaves *value untouched when the setting was not given, so a caller can fill in its own default
// beforehand.
bool Given(uint32_t bit, uint32_t field, int* value) {
    if (!(gXftSettings.mask & bit)) return false;
    *value = static_cast<int>(field);
    return true;
}

}  // namespace

bool GetXftAntialias(int* v) { return Given(XFT_MASK_ANTIALIAS, gXftSettings.antialias, v); }
bool GetXftHinting(int* v) { return Given(XFT_MASK_HINTING, gXftSettings.hinting, v); }
bool GetXftRgba(int* v) { return Given(XFT_MASK_RGBA, gXftSettings.rgba, v); }
bool GetXftHintStyle(int* v) { return Given(XFT_MASK_HINTSTYLE, gXftSettings.hintstyle, v); }
