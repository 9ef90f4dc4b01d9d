// The popup menu of the quick-launch toolbar: the icon functions (new
// item, delete, trash, properties, cut, copy, paste, send to a folder)
// applied to the quick-launch button it was opened on, or to none when it
// was opened between buttons.
#pragma once
#include "core/geometry.h"
#include "shell/menu.h"

class Taskbar;
class ToolbarButton;

class ToolbarMenu : public Menu {
public:
    using Menu::Menu;
    ~ToolbarMenu() override = default;

    bool IsFunctionEnabled(int function, int index) const override;
    bool IsFunctionVisible(int function, int index) const override;
    int ExecFunction(int function, int index) override;

    // The bound quick-launch button, null between buttons.
    ToolbarButton* button = nullptr;
};

// Whether a desktop-file path is the toolbar's start-menu item: its file
// name is "start.desktop".
bool IsToolbarStartItemPath(const char* path);
// Removes a file, or a folder with its contents; a symbolic link is
// removed itself, whatever it points at. False when something stayed.
bool RemovePathTree(const char* path);

// A right click on the quick-launch area of the taskbar's inner window
// (point in it, and on the root): the toolbar menu bound to the button
// there, or to none.
void OpenToolbarMenuAt(Taskbar* taskbar, const Point& inner, const Point& root);
