/*
 * Collects the configuration's desktop settings and hands them to the XSETTINGS managers.
 * UpdateXSettings goes through the screens, and for each manager FillXSettings puts the values
 * into the shared list before XSettingsManagerNotify publishes it. Values the configuration lacks
 * are either left out or replaced by a default.
 */
#include "services/xsettings_fill.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/variables.h"
#include "core/cursor_theme.h"
#include "core/globals.h"
#include "services/xsettings_manager.h"
#include "widgets/font_slots.h"
#include "widgets/xft_settings.h"

bool GtkFontNameFromFont(const char* font, char* out, int size) {
    if (!font || !out || size < 1) return false;
    const char* dash = std::strchr(font, '-');
    const char* colon = dash ? std::strchr(dash + 1, ':') : nullptr;
    if (!colon) return false;
    // The first '-' ends the family and the next ':' after it ends the size: "Sans-12:bold" gives
    // lengths 4 and 2, hence "Sans 12". With both parts capped at 255 the result needs at most 512
    // bytes, which fits FillXSettings' buffer; a smaller buffer gets a truncated text.
    int family = static_cast<int>(dash - font);
    int points = static_cast<int>(colon - dash - 1);
    if (family > 255) family = 255;
    if (points > 255) points = 255;
    snprintf(out, static_cast<size_t>(size), "%.*s %.*s", family, font, points, dash + 1);
    return true;
}

void FillXSettings(XSettingsManager* m) {
    if (!m) return;
    XSettingsManagerSetInt(m, "Net/DoubleClickTime", DoubleClickTime);
    XSettingsManagerSetInt(m, "Net/DoubleClickDistance", DoubleClickDistance);
    XSettingsManagerSetInt(m, "Net/DndDragThreshold", DndDragThreshold);
    if (IconTheme && *IconTheme) XSettingsManagerSetString(m, "Net/IconThemeName", IconTheme);
    if (SoundTheme && *SoundTheme) XSettingsManagerSetString(m, "Net/SoundThemeName", SoundTheme);
    if (const char* cursors = CurrentCursorThemeName(); cursors && *cursors)
        XSettingsManagerSetString(m, "Gtk/CursorThemeName", cursors);
    XSettingsManagerSetInt(m, "Net/EnableEventSounds", EnableSound ? 1 : 0);

    int v = 0;
    // v is used only when the getter returns true; -1 is published otherwise.
    XSettingsManagerSetInt(m, "Xft/Antialias", GetXftAntialias(&v) ? v : -1);
    XSettingsManagerSetInt(m, "Xft/Hinting", GetXftHinting(&v) ? v : -1);
    static const char* const kRgba[] = {"rgb", "bgr", "vrgb", "vbgr"};
    const char* rgba = GetXftRgba(&v) && v >= 1 && v <= 4 ? kRgba[v - 1] : "none";
    XSettingsManagerSetString(m, "Xft/RGBA", rgba);
    static const char* const kHintStyles[] = {"hintslight", "hintmedium", "hintfull"};
    const char* style = "hintslight";
    // An unset style stays "hintslight", while a set value outside 1 to 3 means "hintnone"; 2
    // selects "hintmedium".
    if (GetXftHintStyle(&v)) style = v >= 1 && v <= 3 ? kHintStyles[v - 1] : "hintnone";
    XSettingsManagerSetString(m, "Xft/HintStyle", style);

    double dpi = 0;
    if (GetXftResolution(&dpi) && dpi > 0 && dpi < 1e6) {
        // The setting is in 1024ths of a dot per inch, and the fraction is dropped first: 96.5
        // becomes 96 * 1024 = 98304. A resolution below 1 truncates to 0 and is not published.
        const long scaled = static_cast<long>(std::trunc(dpi)) * 1024;
        if (scaled > 0 && scaled <= 0x7FFFFFFF)
            XSettingsManagerSetInt(m, "Xft/DPI", static_cast<int>(scaled));
    }
    char font[520];
    if (GtkFontNameFromFont(DefaultFontName(), font, sizeof font))
        XSettingsManagerSetString(m, "Gtk/FontName", font);
}

void UpdateXSettings() {
    if (!gXSettingsManagers) return;
    for (int i = 0; i < gScreenCount; ++i) {
        if (!gXSettingsManagers[i]) continue;
        // The list is shared, so the first manager's fill records the changes; later fills with
        // the same values leave the entries and their serials alone.
        FillXSettings(gXSettingsManagers[i]);
        XSettingsManagerNotify(gXSettingsManagers[i]);
    }
}
