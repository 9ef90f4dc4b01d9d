/*
 * Gives each font slot a usable font handle, either an Xft font or an X font set depending on
 * UseXft. CreateFonts must open the default font in slot 0 first, because slots without a working
 * name of their own borrow its handles. LoadFontSet and ReloadFonts later swap handles without
 * closing the old ones. Each successful open is recorded in a list, and FreeFonts closes from
 * those lists rather than from the slots, so a handle shared by several slots is closed once per
 * open.
 */
#include "config/slot_fonts.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/set_variable.h"
#include "config/variables.h"
#include "core/exit_hooks.h"
#include "core/globals.h"
#include "core/log.h"
#include "widgets/font_fallback.h"
#include "widgets/font_slots.h"
#include "widgets/text_draw.h"
#include "widgets/xft_settings.h"

const char* const kBuiltinFontName = "-*-verdana-medium-r-normal-*-14-*-*-*-*-*-*-*";
// A font set takes a comma-separated list of patterns, here from specific to general; the last
// one, "*", matches any font name.
const char* const kFontSetFallbacks =
    "-*-verdana-medium-r-normal-*-14-*-*-*-*-*-*-*,-*-verdana-medium-r-normal-*,*";

_XftFont* (*gXftFontOpener)(const char* name) = OpenXftFont;
void (*gFontReloadedHook)(int slot) = nullptr;

namespace {

// Set by CreateFonts and cleared by FreeFonts, after which the fonts can be created again.
bool gFontsCreated = false;

// Every font opened, in the order opened; a slot's font that is replaced
// stays here (a widget may still hold it) and is freed once by FreeFonts.
// Xft counts repeated opens of one font, so each open has its own entry.
std::vector<XftFont*>& OpenedXftFonts() {
    static auto* v = new std::vector<XftFont*>;
    return *v;
}
std::vector<XFontSet>& OpenedFontSets() {
    static auto* v = new std::vector<XFontSet>;
    return *v;
}

// Opening and recording belong together: a font missing from the list would not be closed by
// FreeFonts. A null opener counts as a failed open.
XftFont* OpenXft(const char* name) {
    XftFont* f = gXftFontOpener ? gXftFontOpener(name) : nullptr;
    if (f) OpenedXftFonts().push_back(f);
    return f;
}

XFontSet OpenFontSet(const char* list) {
    char** missing = nullptr;
    int missingCount = 0;
    char* defString = nullptr;
    // Xlib hands over the list of missing charsets, which is freed below; the default string stays
    // the property of the font set and must not be freed.
    XFontSet fs = XCreateFontSet(gDisplay, list, &missing, &missingCount, &defString);
    if (missing) XFreeStringList(missing);
    if (fs) OpenedFontSets().push_back(fs);
    return fs;
}

std::string WithFallbacks(const char* name) { return std::string(name) + "," + kFontSetFallbacks; }

// Copies the handles without opening anything, so no further close is due. Slot 0 must already
// hold its font.
void UseDefault(int slot) {
    *gFontTable[slot].xftFont = *gFontTable[0].xftFont;
    *gFontTable[slot].fontSet = *gFontTable[0].fontSet;
}

// The flag tells FreeFonts that this slot's name has to be released.
void SetOwnedName(int slot, const char* name) {
    SetOwnedText(gFontTable[slot].name, name);
    gFontTable[slot].nameOwned = 1;
}

// Null equals nothing here, not even another null, so slots without names are not taken as sharing
// one.
bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

[[noreturn]] void FatalNoFont() {
    LogMessage("Can't find font 'fixed' - fatal error");
    // A reload that found no font still holds the fonts opened before.
    CloseDisplayAtExit();
    std::exit(1);
}

// With Xft the attempts are the DefaultFont name, the built-in name, then "fixed"; with font sets
// they are the name plus fallbacks, the fallbacks alone, then "fixed". Returning means slot 0 has
// a font, which UseDefault relies on.
void CreateDefaultFont() {
    if (UseXft) {
        XftFont* f = OpenXft(DefaultFont);
        if (!f) {
            LogMessage("Can't find default font '%s', try '%s'", DefaultFont, kBuiltinFontName);
            f = OpenXft(kBuiltinFontName);
        }
        if (!f) {
            LogMessage("Can't find font '%s', try 'fixed'", kBuiltinFontName);
            // This open bypasses OpenXft, so the font has to be recorded by hand.
            f = XftFontOpenXlfd(gDisplay, gScreen, "fixed");
            if (f) OpenedXftFonts().push_back(f);
        }
        if (!f) FatalNoFont();
        gSlotXftFonts[0] = f;
        return;
    }
    XFontSet fs = OpenFontSet(WithFallbacks(DefaultFont).c_str());
    if (!fs) {
        LogMessage("Can't find font '%s'", DefaultFont);
        fs = OpenFontSet(kFontSetFallbacks);
    }
    if (!fs) {
        LogMessage("Can't find font '%s'", kFontSetFallbacks);
        fs = OpenFontSet("fixed");
    }
    if (!fs) FatalNoFont();
    gSlotFontSets[0] = fs;
    const char* fontLocale = XLocaleOfFontSet(fs);
    // The mismatch is only logged and the font stays in use. Empty and English locales are left
    // out of the check.
    if (gLocaleName[0] && std::strncmp(gLocaleName, "en", 2) != 0 && fontLocale &&
        std::strcmp(gLocaleName, fontLocale) != 0)
        LogMessage(
            "Inconsistant system locale ('%s') and in default font locale ('%s'),\n"
            "check your LANG/LC_ALL variables, fonts installation",
            gLocaleName, fontLocale);
}

// Opens the font of a slot's name; false (logged) when it does not open.
bool OpenSlotFont(int slot, const char* name, XftFont** xft, XFontSet* fs) {
    (void)slot;
    if (UseXft) {
        *xft = OpenXft(name);
        if (!*xft) LogMessage("Can't find font '%s', use default", name);
        return *xft != nullptr;
    }
    std::string list = WithFallbacks(name);
    *fs = OpenFontSet(list.c_str());
    if (!*fs) LogMessage("Can't find font '%s'", list.c_str());
    return *fs != nullptr;
}

}  // namespace

void CreateFonts() {
    // Without a display the flag stays clear, so a later call can still create the fonts.
    if (gFontsCreated || !gDisplay) return;
    gFontsCreated = true;
    // A std::string cannot be built from a null name, so the built-in name goes in before the
    // default font is opened.
    if (!DefaultFont) SetOwnedName(0, kBuiltinFontName);
    CreateDefaultFont();
    const int count = FontSlotCount();
    for (int i = 1; i < count; ++i) {
        FontEntry& e = gFontTable[i];
        e.nameOwned = 0;
        const char* name = *e.name;
        if (!name || !*name || SameName(name, DefaultFont)) {
            UseDefault(i);
            continue;
        }
        // Slots that share a name share one open font: if slots 2 and 5 are named alike, 5 takes
        // the handles of 2. 0 means none found; the default's name was dealt with above. If the
        // earlier slot fell back to the default, this one does too, without a second log entry.
        int earlier = 0;
        for (int j = 1; j < i && !earlier; ++j)
            if (SameName(*gFontTable[j].name, name)) earlier = j;
        if (earlier) {
            *e.xftFont = *gFontTable[earlier].xftFont;
            *e.fontSet = *gFontTable[earlier].fontSet;
            continue;
        }
        XftFont* xft = nullptr;
        XFontSet fs = nullptr;
        if (OpenSlotFont(i, name, &xft, &fs)) {
            *e.xftFont = xft;
            *e.fontSet = fs;
        } else {
            UseDefault(i);
        }
    }
}

// Only the slot's handles change; the font held before stays open, because other slots or widgets
// may still use it.
void LoadFontSet(int slot, const char* name, bool share) {
    // The slot count bounds the table: with UseBoldFont off the bold slot
    // has no font to replace.
    if (!name || !*name || slot < 0 || slot >= FontSlotCount() || !gDisplay) return;
    const std::string wanted = name;  // the caller's text may be the slot's own
    FontEntry& e = gFontTable[slot];
    if (share) {
        // The search begins at 0, so the default slot can lend its font as well.
        for (int k = 0; k < FontSlotCount(); ++k) {
            if (k == slot || !SameName(*gFontTable[k].name, wanted.c_str())) continue;
            *e.xftFont = *gFontTable[k].xftFont;
            *e.fontSet = *gFontTable[k].fontSet;
            SetOwnedName(slot, wanted.c_str());
            return;
        }
    }
    XftFont* xft = nullptr;
    XFontSet fs = nullptr;
    if (OpenSlotFont(slot, wanted.c_str(), &xft, &fs)) {
        *e.xftFont = xft;
        *e.fontSet = fs;
        SetOwnedName(slot, wanted.c_str());
        return;
    }
    // The default slot keeps its name and font: there is nothing to fall
    // back to.
    if (slot == 0) return;
    UseDefault(slot);
    const std::string fallback = DefaultFont ? DefaultFont : kBuiltinFontName;
    // The name follows the font that is really in use, so a later reload opens the default by name
    // and does not repeat the failed attempt.
    SetOwnedName(slot, fallback.c_str());
}

void ReloadFonts(bool redraw) {
    // Before the root objects exist there is nothing to redraw, so the hook is not called.
    const bool live = redraw && gRootObjectsReady;
    // Sharing is off, since it could hand back a handle that another slot opened before this
    // reload. Slots without a name are skipped.
    auto reload = [](int slot) {
        const char* name = *gFontTable[slot].name;
        if (!name) return;
        const std::string copy = name;
        LoadFontSet(slot, copy.c_str(), false);
    };
    auto renew = [live](int slot) {
        if (live && gFontReloadedHook) gFontReloadedHook(slot);
    };
    reload(FONT_TITLE);
    renew(FONT_TITLE);
    reload(FONT_ICON);
    renew(FONT_ICON);
    reload(FONT_TASKBAR);
    renew(FONT_TASKBAR);
    if (UseBoldFont) {
        reload(FONT_TASKBAR_BOLD);
        renew(FONT_TASKBAR_BOLD);
    }
    // The menus and dialogs take their fonts and sizes when they are
    // built: they are built again (the start menu once, after both of its
    // fonts), the dialogs when next needed.
    reload(FONT_START_MENU);
    reload(FONT_CTRL_MENU);
    renew(FONT_CTRL_MENU);
    reload(FONT_CASCADE_MENU);
    renew(FONT_CASCADE_MENU);
    reload(FONT_DIALOG);
    renew(FONT_DIALOG);
    reload(FONT_TOOLTIP);
    // LoadFontSet returns early for a default font that no longer opens, so slot 0 keeps its
    // working font.
    reload(FONT_DEFAULT);
}

void FreeFonts() {
    // Runs over kFontSlots, not FontSlotCount, so the bold slot is covered even with UseBoldFont
    // off. Slot 0 keeps its name text and loses only the flag below.
    for (int i = 1; i < kFontSlots; ++i) {
        FontEntry& e = gFontTable[i];
        if (e.nameOwned) SetOwnedText(e.name, nullptr);
        e.nameOwned = 0;
    }
    gFontTable[0].nameOwned = 0;
    if (gDisplay) {
        // The drawing context and the fallback fonts go while the display and the slot fonts are
        // still open.
        FreeTextDrawContext();
        ForgetFallbackFonts(gDisplay, nullptr);
        for (XftFont* f : OpenedXftFonts()) XftFontClose(gDisplay, f);
        for (XFontSet fs : OpenedFontSets()) XFreeFontSet(gDisplay, fs);
    }
    // Emptying the lists keeps a second call from closing the same fonts again.
    OpenedXftFonts().clear();
    OpenedFontSets().clear();
    for (int i = 0; i < kFontSlots; ++i) {
        gSlotXftFonts[i] = nullptr;
        gSlotFontSets[i] = nullptr;
    }
    gFontsCreated = false;
}
