// The popup menus of the shell. Until the menus are built no menu object is
// made; the classes hold what the window code reads.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <initializer_list>

#include "core/geometry.h"

class Lumo;
struct MenuItem;

class Menu {
public:
    virtual ~Menu() = default;
    bool shown = false;
    uint32_t height = 0;
    Lumo* owner = nullptr;
    Menu* parent = nullptr;

    virtual void Show(int x, int y, int gravity);
    virtual void Hide();
    virtual void OnExpose(Window w);
    virtual bool IsFunctionEnabled(int function, int item) const;

    void SetOwner(Lumo* lumo) { owner = lumo; }
    Menu* GetTopMenu() {
        Menu* m = this;
        while (m->parent) m = m->parent;
        return m;
    }
    MenuItem* GetSelectedItem() const { return nullptr; }
    bool ExecHotKey(char c);
    bool FindByWindow(Window w) const;
};

class StartMenu : public Menu {};
class IconMenu : public Menu {};
class ToolbarMenu : public Menu {};
class DndMenu : public Menu {};

extern StartMenu* gStartMenu;
extern IconMenu* gIconMenu;
extern ToolbarMenu* gToolbarMenu;
extern DndMenu* gDndMenu;
extern Menu* gPagerMenu;
extern Menu* gStartButtonMenu;
extern Menu* gCtrlMenu;

// Any of the shell's menus is shown.
bool IsAnyMenuMapped();
