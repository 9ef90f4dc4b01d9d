// Seeding an empty launcher folder from a built-in item list.
#include <cstdio>
#include <string>

#include "config/named_menus.h"
#include "zorcore/desktop_entry.h"

MenuItem* SaveItemsAsDesktopEntries(const char* folder, MenuItem* list) {
    int number = 0;
    for (MenuItem* m = list; m; m = m->next) {
        if (m->function == 0) continue;
        std::string path =
            std::string(folder ? folder : "") + "/entry" + std::to_string(number++) + ".desktop";
        ZorDesktopEntry entry(path.c_str());
        entry.setType("Application");
        if (m->name) {
            entry.setName(m->name);
            entry.setLocalName(m->name);
        }
        if (m->icon) entry.setIcon(m->icon);
        if (m->iconContext) entry.setIconContext(m->iconContext);
        if (m->exec) entry.setExec(m->exec);
        if (m->workDir) entry.setPath(m->workDir);
        entry.save(0);
        // From now on the positions name cells of the icon grid.
        m->x += kMenuItemGridBase;
        m->y += kMenuItemGridBase;
    }
    return list;
}
