/*
 * Ties each slot number to its Xft font, font set, name variable and configuration keyword in one
 * table, whose rows must stay in FontSlot order because it is indexed by slot.
 */
#include "widgets/font_slots.h"

#include "config/variables.h"

XftFont* gSlotXftFonts[kFontSlots] = {};
XFontSet gSlotFontSets[kFontSlots] = {};

// #var makes the variable's own name the keyword, so renaming a variable changes its keyword too.
#define SLOT(i, var) \
    { &gSlotXftFonts[i], &gSlotFontSets[i], &var, 0, #var }
FontEntry gFontTable[kFontSlots] = {
    SLOT(0, DefaultFont),      SLOT(1, TitleFont),        SLOT(2, TaskbarFont),
    SLOT(3, CascadeMenuFont),  SLOT(4, CtrlMenuFont),     SLOT(5, StartMenuFont),
    SLOT(6, IconFont),         SLOT(7, DialogFont),       SLOT(8, TooltipFont),
    SLOT(9, TaskbarClockFont), SLOT(10, TaskbarBoldFont),
};
#undef SLOT

// Counting one fewer leaves out the bold slot because it comes last.
int FontSlotCount() { return UseBoldFont ? kFontSlots : kFontSlots - 1; }

const char* DefaultFontName() {
    char** name = gFontTable[FONT_DEFAULT].name;
    return name ? *name : nullptr;
}
