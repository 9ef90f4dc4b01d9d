// Least forms of the start menu and start button calls that the start-menu
// functions make before the start menu is built; their owner takes them
// over.
#pragma once

class StartMenu;

// A start menu over the start-menu items with the icon size.
StartMenu* CreateStartMenu(int iconSize);
// Opens the start menu at its place (the start button or the pointer).
void StartMenuPopup(StartMenu* menu);
// The start button in the root window's task-button slot, mapped; and its
// removal.
void CreateStartButton();
void DeleteStartButton();
