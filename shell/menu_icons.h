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

// While one is in scope (start-up), the menus built look up none of their
// items' pictures: each menu loads them when it is first shown.
class DeferMenuIcons {
public:
    DeferMenuIcons();
    ~DeferMenuIcons();
    DeferMenuIcons(const DeferMenuIcons&) = delete;
    DeferMenuIcons& operator=(const DeferMenuIcons&) = delete;
    static bool Active();
};
