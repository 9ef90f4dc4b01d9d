// The taskbar's own menu: button 3 on the bar away from the tray and the
// quick-launch area opens it at the pointer.
#include "config/named_menus.h"
#include "shell/menu.h"
#include "shell/taskbar.h"

void Taskbar::OpenMenuAt(int rootX, int rootY) {
    if (!menu) return;
    Point at{};
    int gravity = 0;
    menu->CalcPopupPosition(&at, Point{rootX, rootY}, &gravity);
    menu->Show(at.x, at.y, gravity);
}
