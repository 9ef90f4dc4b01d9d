// The pictures of menu items, loaded and scaled once per name, size and
// icon context and shared by every menu that shows them.
#pragma once

class MzImage;

// A reference to the item picture (the caller releases it with
// ReleaseImage), or null when it cannot be loaded; a name that failed is
// not looked up again until the pictures are forgotten.
MzImage* MenuItemIcon(const char* name, int size, const char* context);
// Drops the kept pictures (the menus keep their own references), so that
// the next lookups read the files again: when the start menu is reloaded.
void ForgetMenuItemIcons();
// The number of pictures and failed names kept (tests).
int KeptMenuItemIcons();

class Menu;

// While one is in scope (start-up), the menus built look up none of their
// items' pictures: each menu loads them from the main loop once the desktop
// is drawn, one menu per turn of the loop, or when it is first shown,
// whichever comes first.
class DeferMenuIcons {
public:
    DeferMenuIcons();
    // The last one queues the loading of the waiting menus.
    ~DeferMenuIcons();
    DeferMenuIcons(const DeferMenuIcons&) = delete;
    DeferMenuIcons& operator=(const DeferMenuIcons&) = delete;
    static bool Active();
};
// The menus whose pictures wait (Menu keeps the list up to date).
void WaitForMenuIcons(Menu* menu);
void StopWaitingForMenuIcons(Menu* menu);
int MenusWaitingForIcons();
