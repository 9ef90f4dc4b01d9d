#include "shell/pending_menus.h"

#include "shell/menu.h"

// The menu classes hold no items yet: the objects only stand where the
// menus will be.
template <class T>
static T* Build(Lumo* owner) {
    T* menu = new T();
    menu->SetOwner(owner);
    return menu;
}

Menu* BuildMenu(MenuItem*, Lumo* owner) { return Build<Menu>(owner); }
ToolbarMenu* BuildToolbarMenu(MenuItem*, Lumo* owner) { return Build<ToolbarMenu>(owner); }
IconMenu* BuildIconMenu(MenuItem*, Lumo* owner) { return Build<IconMenu>(owner); }
DndMenu* BuildDndMenu(MenuItem*, Lumo* owner) { return Build<DndMenu>(owner); }
