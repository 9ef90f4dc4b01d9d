// A window's control menu as the window code sees it. The menus are the
// shell's (Lumo::ctrlMenu points at one, the shared one unless the window
// has its own); the window code opens, closes and asks them through these
// hooks, which the shell's menu code installs. Without them no menu opens.
#pragma once
#include <cstdint>

#include "core/geometry.h"

class Lumo;
class Menu;

struct ControlMenuHooks {
    Menu* (*shared)() = nullptr;  // the menu of windows without their own
    bool (*shown)(const Menu* menu) = nullptr;
    void (*show)(Menu* menu, int x, int y, int gravity) = nullptr;
    void (*hide)(Menu* menu) = nullptr;
    void (*setOwner)(Menu* menu, Lumo* owner) = nullptr;
    Lumo* (*owner)(const Menu* menu) = nullptr;
    // Where the menu opens for a pointer point, and its growing gravity.
    void (*place)(Menu* menu, Point* out, const Point& p, int* gravity) = nullptr;
    uint32_t (*height)(const Menu* menu) = nullptr;
    bool (*allows)(const Menu* menu, int function) = nullptr;
    void (*destroy)(Menu* menu) = nullptr;
};
extern ControlMenuHooks gControlMenuHooks;

inline Menu* SharedControlMenu() {
    return gControlMenuHooks.shared ? gControlMenuHooks.shared() : nullptr;
}
inline bool ControlMenuShown(const Menu* menu) {
    return menu && gControlMenuHooks.shown && gControlMenuHooks.shown(menu);
}
inline void ShowControlMenu(Menu* menu, int x, int y, int gravity) {
    if (menu && gControlMenuHooks.show) gControlMenuHooks.show(menu, x, y, gravity);
}
inline void HideControlMenu(Menu* menu) {
    if (menu && gControlMenuHooks.hide) gControlMenuHooks.hide(menu);
}
inline void SetControlMenuOwner(Menu* menu, Lumo* owner) {
    if (menu && gControlMenuHooks.setOwner) gControlMenuHooks.setOwner(menu, owner);
}
inline Lumo* ControlMenuOwner(const Menu* menu) {
    return menu && gControlMenuHooks.owner ? gControlMenuHooks.owner(menu) : nullptr;
}
inline void PlaceControlMenu(Menu* menu, Point* out, const Point& p, int* gravity) {
    if (menu && gControlMenuHooks.place) gControlMenuHooks.place(menu, out, p, gravity);
}
inline uint32_t ControlMenuHeight(const Menu* menu) {
    return menu && gControlMenuHooks.height ? gControlMenuHooks.height(menu) : 0;
}
// The menu enables the function for its owner (a window's allowed actions).
inline bool ControlMenuAllows(const Menu* menu, int function) {
    return menu && gControlMenuHooks.allows && gControlMenuHooks.allows(menu, function);
}
inline void DestroyControlMenu(Menu* menu) {
    if (menu && gControlMenuHooks.destroy) gControlMenuHooks.destroy(menu);
}
