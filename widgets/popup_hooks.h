// The shell's menus and tooltips as the layers below it see them: a press
// on a frame or one of its buttons closes them, and a title tooltip waits
// while a menu is open. The shell installs the hooks; without them there
// is nothing to close.
#pragma once

struct PopupHooks {
    void (*hideMenus)(bool allowTaskbarHide, bool keepStartMenu) = nullptr;
    bool (*anyMenuShown)() = nullptr;
    void (*hideTooltips)() = nullptr;
};
extern PopupHooks gPopupHooks;

// Hides every shown menu, the start menu unless keepStartMenu; with
// allowTaskbarHide an auto-hiding taskbar hides as well.
inline void HideShellMenus(bool allowTaskbarHide, bool keepStartMenu) {
    if (gPopupHooks.hideMenus) gPopupHooks.hideMenus(allowTaskbarHide, keepStartMenu);
}
inline bool AnyShellMenuShown() { return gPopupHooks.anyMenuShown && gPopupHooks.anyMenuShown(); }
inline void HideShellTooltips() {
    if (gPopupHooks.hideTooltips) gPopupHooks.hideTooltips();
}
