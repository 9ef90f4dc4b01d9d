// Least forms of the configuration code that start-up calls before the
// folder menus, the decoration themes and the font slots exist; their owner
// takes them over.
#pragma once

class DecorTheme;

// Read the start-menu, desktop and quick-launch toolbar folders into their
// item lists.
void LoadStartMenu();
void LoadDesktopFolder();
void LoadToolbarFolder();
// Builds the decoration theme of that name with loading; a theme that loaded
// is applied and returned, one that did not is deleted (null).
class DecorTheme* LoadDecorThemeAtStart(const char* name);
