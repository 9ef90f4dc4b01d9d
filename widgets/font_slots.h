// The font slots: one configurable font per use (default, titles, taskbar,
// menus, icons, dialogs, tooltips, clock, bold taskbar). With UseXft a slot
// holds an Xft font, otherwise an X font set; text is drawn by slot number.
#pragma once
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdint>

enum FontSlot {
    FONT_DEFAULT = 0,
    FONT_TITLE = 1,
    FONT_TASKBAR = 2,
    FONT_CASCADE_MENU = 3,
    FONT_CTRL_MENU = 4,
    FONT_START_MENU = 5,
    FONT_ICON = 6,
    FONT_DIALOG = 7,
    FONT_TOOLTIP = 8,
    FONT_TASKBAR_CLOCK = 9,
    FONT_TASKBAR_BOLD = 10,
};
constexpr int kFontSlots = 11;

struct FontEntry {
    XftFont** xftFont;   // the slot's Xft font
    XFontSet* fontSet;   // the slot's font set
    char** name;         // the configuration variable holding the font name
    uint64_t nameOwned;  // the name text was allocated here
    const char* key;     // the configuration keyword
};

extern FontEntry gFontTable[kFontSlots];
extern XftFont* gSlotXftFonts[kFontSlots];
extern XFontSet gSlotFontSets[kFontSlots];

// The name of the default font (slot 0), null when none.
const char* DefaultFontName();
// 11 with UseBoldFont, else 10 (the bold taskbar slot stays empty).
int FontSlotCount();

// Width reserved for "..." by the text shortener, the same for every slot.
constexpr int kEllipsisWidth = 15;
