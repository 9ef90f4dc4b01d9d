// The desktop settings dar-od publishes through its XSETTINGS managers.
#pragma once

struct XSettingsManager;

// Puts the shared settings into the list (through the manager's setters).
void FillXSettings(XSettingsManager* manager);
// "Gtk/FontName" for a font name "Family-size:style": "Family size"; false
// when the name has no "-" followed later by ":".
bool GtkFontNameFromFont(const char* font, char* out, int size);
// Fills and publishes the settings on every screen's manager.
void UpdateXSettings();
