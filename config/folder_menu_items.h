// The items of one folder entry: a desktop entry, a plain file or a
// sub-folder (used by the folder reader).
#pragma once
#include <string>

#include "config/menu_item.h"

// The item of a desktop entry at path, or null when the entry is skipped
// (not valid, not suitable, not shown here, a folder or MIME description).
MenuItem* NewDesktopEntryItem(const char* path, const char* fileName);
// The item of a plain file: a command by its type and execute bit, else
// the opener of its type; iconSize for the type's icon.
MenuItem* NewPlainFileItem(const char* path, const char* fileName, const char* folder,
                           int iconSize);
// The command that opens path with the desktop's opener, without the
// assigned application: voz-araz, else xdg-open, else vi in a terminal.
std::string OpenCommandWithoutApp(const char* path, const char* folder);
// The command that opens a folder: red-ur, else xdg-open, else an xterm in it.
std::string OpenFolderCommand(const char* path);
// The entry's command run in the terminal (the entry has Terminal=true).
std::string TerminalCommand(const char* exec);
// A label made valid UTF-8: each byte that is not part of a well-formed
// character becomes U+FFFD.
std::string ValidUtf8Label(const char* text);
