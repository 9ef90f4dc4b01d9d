// Creating, reloading and freeing the fonts of the font slots from their
// name settings, with the fallback chain that guarantees a default font.
#pragma once

// Built-in default font name and the list appended to every font-set name.
extern const char* const kBuiltinFontName;
extern const char* const kFontSetFallbacks;

// Opens an Xft font by name (OpenXftFont; tests put a stub in its place).
struct _XftFont;
extern _XftFont* (*gXftFontOpener)(const char* name);

// Opens the fonts of all slots (once per process); ends the program with
// code 1 when not even "fixed" opens.
void CreateFonts();
// Gives one slot a new name and font; with share a slot that already has
// that name lends its font. A font that does not open leaves the slot on the
// default font (the default slot keeps what it had).
void LoadFontSet(int slot, const char* name, bool share);
// Opens every slot's font again from its current name; with redraw, what
// shows text is redrawn.
void ReloadFonts(bool redraw);
// What shows a slot's font, drawn or built again after ReloadFonts loaded
// the slot while running (the frames, the icons, the taskbar, the menus,
// the dialogs). The layers above install it.
extern void (*gFontReloadedHook)(int slot);
// Frees every font opened (replaced ones included, each once) and the names
// allocated here; the slots are empty afterwards.
void FreeFonts();
