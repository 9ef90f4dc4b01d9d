// Least form of the decoration theme until themes load: no theme object
// exists, so frames are drawn and measured without theme images.
#pragma once

class DecorTheme;
extern class DecorTheme* gDecorTheme;  // the loaded decoration theme, null when none
