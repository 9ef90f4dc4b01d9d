// The loaded decoration theme, for the window code that only needs to know
// whether one is loaded; config/decor_theme.h defines it.
#pragma once

class DecorTheme;
extern class DecorTheme* gDecorTheme;  // the loaded decoration theme, null when none
