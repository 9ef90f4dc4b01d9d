/*
 * Reads the shared Xft settings and the font table anew on each call, keeping no copy. A value
 * counts as set by its mask bit, so a stored 0 is told apart from an unset field.
 */
#include "services/pending_xft.h"

#include "widgets/font_slots.h"
#include "widgets/xft_settings.h"

namespace {

// Leaves *value untouched when the bit is off.
bool Given(uint32_t bit, uint32_t field, int* value) {
    if (!(gXftSettings.mask & bit)) return false;
    *value = static_cast<int>(field);
    return true;
}

}  // namespace

bool PendingXftAntialias(int* v) { return Given(XFT_MASK_ANTIALIAS, gXftSettings.antialias, v); }
bool PendingXftHinting(int* v) { return Given(XFT_MASK_HINTING, gXftSettings.hinting, v); }
bool PendingXftRgba(int* v) { return Given(XFT_MASK_RGBA, gXftSettings.rgba, v); }
bool PendingXftHintStyle(int* v) { return Given(XFT_MASK_HINTSTYLE, gXftSettings.hintstyle, v); }

const char* PendingDefaultFontName() {
    char** name = gFontTable[FONT_DEFAULT].name;
    return name ? *name : nullptr;
}

const char* PendingCursorThemeName() { return nullptr; }
