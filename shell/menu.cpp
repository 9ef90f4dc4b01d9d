/*
 * Builds popup menus from linked lists of item records: a frame window for each menu, a child
 * window for each item, and a slot array that ties records, windows and pictures together. Loading
 * pictures can be put off: the constructor counts them at the icon size, and LoadDeferredIcons or
 * LoadPendingIcon fetches them later. gMenuContext maps windows back to their menus, so
 * Menu::Initialize has to run before the first menu is built. The global pointers hold shared top
 * menus, which HideAllMenus and GetMappedMenuWindow go through, and DisposeMenu puts off a
 * deletion while a menu is running.
 */
#include "shell/menu.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/dnd_menu.h"
#include "shell/menu_icons.h"
#include "shell/menu_marks.h"
#include "shell/taskbar.h"
#include "shell/toolbar_menu.h"
#include "widgets/default_icons.h"
#include "widgets/deferred_picture.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/popup_hooks.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"
#include "wm/control_menu.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zorcore/messages.h"

StartMenu* gStartMenu = nullptr;
Menu* gStartMenuContextMenu = nullptr;
IconMenu* gIconMenu = nullptr;
ToolbarMenu* gToolbarMenu = nullptr;
DndMenu* gDndMenu = nullptr;
Menu* gPagerMenu = nullptr;
Menu* gStartButtonMenu = nullptr;
Menu* gCtrlMenu = nullptr;
XContext gMenuContext = 0;
int gSubmenuToLeft = 0;

namespace {

// The window code and the widgets reach the menus through their hooks.
[[maybe_unused]] const bool kMenuHooksSet = [] {
    gPopupHooks.hideMenus = HideAllMenus;
    gPopupHooks.anyMenuShown = IsAnyMenuMapped;
    ControlMenuHooks& h = gControlMenuHooks;
    h.shared = [] { return gCtrlMenu; };
    h.shown = [](const Menu* m) { return m->shown; };
    h.show = [](Menu* m, int x, int y, int gravity) { m->Show(x, y, gravity); };
    h.hide = [](Menu* m) { m->Hide(); };
    h.setOwner = [](Menu* m, Lumo* owner) { m->SetOwner(owner); };
    h.owner = [](const Menu* m) { return m->owner; };
    h.place = [](Menu* m, Point* out, const Point& p, int* gravity) {
        m->CalcPopupPosition(out, p, gravity);
    };
    h.height = [](const Menu* m) { return m->rect.height; };
    h.allows = [](const Menu* m, int function) { return m->IsFunctionEnabled(function, -1); };
    h.destroy = [](Menu* m) { delete m; };
    return true;
}();

const char* const kPagePrefixes[] = {"duz-ezavez ZORWM_GOTO_PAGING ",
                                     "duz-ezavez ZORWM_MOVE_TO_PAGE ",
                                     "duz-ezavez ZORWM_ICON_SEND_TO_PAGE "};

// The hot-key letter of a label: the character after the first "\&",
// upper case for a to z.
char HotKeyOf(const char* label) {
    if (!label) return 0;
    const char* m = std::strstr(label, "\\&");
    if (!m || !m[2]) return 0;
    char c = m[2];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c;
}

// Items that can show a check or dot mark keep no default image, so the
// mark has the icon column to itself.
bool CanCarryMark(const MenuItem* item) {
    uint32_t f = item->function;
    if (f == ZORWM_TOGGLE_ONTOP || f == ZORWM_TOGGLE_ONBOTTOM || f == ZORWM_TOGGLE_STICKY ||
        f == ZORWM_TOGGLE_DECOR || f == ZORWM_TOGGLE_START_MENU || f == ZORWM_TOGGLE_TASKBAR ||
        f == ZORWM_TOGGLE_AUTOHIDE || f == ZORWM_TOGGLE_ONTOP_TASKBAR ||
        f == ZORWM_TOGGLE_FIX_TASKBAR || f == ZORWM_TOGGLE_PAGER || f == ZORWM_TOGGLE_ONTOP_PAGER ||
        (f >= ZORWM_BOTTOM && f <= ZORWM_RIGHT) || (f >= ZORWM_BASE_KB && f <= ZORWM_ALT3_KB))
        return true;
    if (f == kMenuItemCommand && item->exec)
        for (const char* p : kPagePrefixes)
            if (std::strncmp(item->exec, p, std::strlen(p)) == 0) return true;
    return false;
}

bool HasOwnIcon(const MenuItem* item) { return item->icon && *item->icon; }

// The picture of an item that has none of its own (or whose own did not
// load): the folder or item image given to the menu when it is small
// enough, else the built-in one; none for an item that may carry a mark.
// A new reference, or null.
MzImage* StandInIcon(const MenuItem* item, int iconSize, MzImage* folderImage, MzImage* itemImage) {
    if (CanCarryMark(item) || item->function == 0) return nullptr;
    MzImage* param = item->function == kMenuItemSubmenu ? folderImage : itemImage;
    MzImage* builtin =
        item->function == kMenuItemSubmenu
            ? (iconSize == 32 && gFolderLargeIcon ? gFolderLargeIcon : gFolderSmallIcon)
            : gDefaultSmallIcon;
    // Two pixels of excess are let through: at icon size 16 a given picture 18 high is used, and
    // one 19 high gives way to the built-in one.
    MzImage* use = param && param->height <= iconSize + 2 ? param : builtin;
    if (use) ++use->refCount;
    return use;
}

// A column of these items (each at least the height it would have with
// pictures of the icon size) is taller than the screen.
bool TallerThanScreen(const MenuItem* list, int itemHeight) {
    const long screen = gScreenRect.height > 0 ? static_cast<long>(gScreenRect.height) : 0;
    // 6 stands for the margins of 3 pixels above and below the items. With a screen 600 high and
    // rows of 24, 24 items come to 582 and fit, while 25 come to 606 and don't. The loop stops
    // once the screen is exceeded, so a very long list costs little.
    long column = 6;
    for (const MenuItem* m = list; m && column <= screen; m = m->next)
        column += m->function == ZORWM_SEPARATOR ? kSeparatorHeight : itemHeight;
    return screen > 0 && column > screen;
}

}  // namespace

// Accepts a command that starts with one of the page prefixes and reads the number after it:
// "duz-ezavez ZORWM_GOTO_PAGING 2" gives page 2. Without a number the result is false and page
// stays untouched.
bool IsPageCommand(const char* command, int* page) {
    if (!command) return false;
    for (const char* p : kPagePrefixes) {
        size_t n = std::strlen(p);
        if (std::strncmp(command, p, n) == 0) {
            int v = 0;
            // At most eight characters are read, so the value can't overflow an int.
            if (std::sscanf(command + n, "%8d", &v) != 1) return false;
            if (page) *page = v;
            return true;
        }
    }
    return false;
}

void Menu::Initialize() {
    // One key serves all menus and is made once; a second one would lose the windows saved under
    // the first.
    if (gDisplay && !gMenuContext) gMenuContext = XUniqueContext();
    InitMenuMarks();
    if (MenuImage && *MenuImage && !gMenuImage) {
        gMenuImage = LoadIconImage(MenuImage, gTimer, 0, nullptr, false);
        if (!gMenuImage) MenuImage = nullptr;
    }
    if (MenuActiveImage && *MenuActiveImage && !gMenuActiveImage) {
        gMenuActiveImage = LoadIconImage(MenuActiveImage, gTimer, 0, nullptr, false);
        if (!gMenuActiveImage) MenuActiveImage = nullptr;
    }
}

Menu::Menu() : Menu(MenuIconSize, nullptr, 4, nullptr, nullptr, 1, 4, -1, nullptr, nullptr) {}

// Fills one slot for each record, works out the size and then creates the windows. Slots point to
// the records, which the destructor doesn't free, so the list has to outlive the menu. Submenu
// items just note their child list here. Without a display the slots and the size are still set,
// but no window is made.
Menu::Menu(int iconSizeArg, MenuItem* list, int slot, Menu* parentMenu, Lumo* ownerLumo, int left,
           int right, int vertical, MzImage* folderImage, MzImage* itemImage)
    : parent(parentMenu),
      leftMargin(left),
      rightMargin(right),
      fontSlot(slot),
      owner(ownerLumo),
      itemList(list) {
    iconSize = iconSizeArg > 0 ? iconSizeArg : 16;
    verticalMargin = vertical >= 1 ? vertical : std::max(2, MenuVerticalMargin);
    // Loading pictures can take a while, so the parent shows a busy cursor until the end of the
    // constructor.
    if (parent && parent->frame && gDisplay)
        XDefineCursor(gDisplay, parent->frame, gCursors[kBusyCursor]);

    itemCount = CountMenuItems(list);
    if (itemCount > 0) items = new MenuItemSlot[itemCount];
    int widest = 0, widestIcon = 0, tallestIcon = 0;
    bool anyIcon = false;
    // A menu taller than its screen shows a part of its items at a time:
    // their own pictures are loaded when they are first drawn, and counted
    // at the icon size they are scaled to meanwhile.
    const bool iconsWhenDrawn =
        gDisplay && TallerThanScreen(list, std::max(16, iconSize + 2 * verticalMargin));
    // Built during start-up: the pictures come when the menu first shows.
    const bool iconsLater = gDisplay && !iconsWhenDrawn && DeferMenuIcons::Active();
    MenuItem* item = list;
    for (int i = 0; i < itemCount && item; ++i, item = item->next) {
        MenuItemSlot& s = items[i];
        s.record = item;
        s.label = item->name ? item->name : "";
        s.function = item->function;
        s.command = item->exec;
        s.hotKey = HotKeyOf(item->name);
        if (item->function == ZORWM_SEPARATOR) ++separatorCount;
        if (item->function == kMenuItemSubmenu) s.children = item->children;
        const char* context = item->iconContext && *item->iconContext ? item->iconContext : nullptr;
        if (gDisplay && item->function != ZORWM_SEPARATOR && HasOwnIcon(item) &&
            (iconsWhenDrawn || iconsLater)) {
            // The slot keeps its own copies of the picture's name and context for LoadPendingIcon.
            // iconsDeferred is set for the start-up case alone: there LoadDeferredIcons fetches
            // the whole menu's pictures in one go, while a menu taller than the screen gets them
            // one by one.
            s.iconPending = true;
            if (iconsLater) iconsDeferred = true;
            s.pendingIcon = item->icon;
            s.pendingContext = context ? context : "";
            anyIcon = true;
            widestIcon = std::max(widestIcon, iconSize);
            tallestIcon = std::max(tallestIcon, iconSize);
        } else if (gDisplay && item->function != ZORWM_SEPARATOR) {
            if (HasOwnIcon(item)) s.icon = MenuItemIcon(item->icon, iconSize, context);
            if (!s.icon) s.icon = StandInIcon(item, iconSize, folderImage, itemImage);
        }
        widest = std::max(widest, gDisplay ? GetTextWidth(fontSlot, s.label) : 0);
        if (s.icon && item->function != ZORWM_SEPARATOR) {
            anyIcon = true;
            widestIcon = std::max(widestIcon, s.icon->width);
            tallestIcon = std::max(tallestIcon, s.icon->height);
        }
    }
    if (item && itemCount > 0 && !items[itemCount - 1].record) AssertFailed("menu", __LINE__);
    for (MzImage* img : {folderImage, itemImage})
        if (img && img->height <= iconSize + 2) ++img->refCount;
    defaultFolderImage = folderImage && folderImage->height <= iconSize + 2 ? folderImage : nullptr;
    defaultItemImage = itemImage && itemImage->height <= iconSize + 2 ? itemImage : nullptr;

    widestLabel = widest;
    SizeForIcons(anyIcon, widestIcon, tallestIcon);

    if (!gDisplay) return;
    XSetWindowAttributes a{};
    a.background_pixel = MenuColor.pixel;
    a.save_under = DoesSaveUnders(ScreenOfDisplay(gDisplay, gScreen)) ? True : False;
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   EnterWindowMask | LeaveWindowMask | ExposureMask;
    a.override_redirect = True;
    frame = XCreateWindow(gDisplay, gRoot, 0, 0, rect.width, rect.height, 0, CopyFromParent,
                          InputOutput, CopyFromParent,
                          CWBackPixel | CWSaveUnder | CWEventMask | CWOverrideRedirect, &a);
    SetMenuFrameHints(frame);
    if (gMenuImage) gMenuImage->SetBackground(frame);
    int column = 3;
    for (int i = 0; i < itemCount; ++i) {
        bool sep = items[i].function == ZORWM_SEPARATOR;
        items[i].contentY = column;
        column += sep ? kSeparatorHeight : itemHeight;
        XSetWindowAttributes ia{};
        ia.background_pixel = MenuColor.pixel;
        ia.event_mask =
            sep ? (EnterWindowMask | ExposureMask | OwnerGrabButtonMask)
                : (KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   EnterWindowMask | PointerMotionMask | ExposureMask | OwnerGrabButtonMask);
        int h = sep ? 8 : itemHeight - 1;
        // Items past X's 16-bit positions wait at the top until they show.
        items[i].placedY = items[i].contentY + h <= kMaxXSize ? items[i].contentY : 3;
        items[i].window = XCreateWindow(
            gDisplay, frame, 3, items[i].placedY, std::max<int>(1, rect.width - 6), h, 0,
            CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &ia);
        // Lets MenuOfWindow find the menu from an event on the item. The entry holds a bare
        // pointer, so the destructor has to remove it.
        XSaveContext(gDisplay, items[i].window, gMenuContext, reinterpret_cast<XPointer>(this));
    }
    XSetWindowAttributes da{};
    da.background_pixel = gPresetColors[kColorRed].pixel;
    dropMarker = XCreateWindow(gDisplay, frame, 0, 0, std::max<int>(1, rect.width - 6), 1, 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &da);
    XSaveContext(gDisplay, frame, gMenuContext, reinterpret_cast<XPointer>(this));
    if (parent && parent->frame) XUndefineCursor(gDisplay, parent->frame);
}

// Works out labelOffset, itemHeight and the frame size from the pictures, but leaves the windows
// to its callers. With side margins of 1 and 4 and pictures 16 wide, labels start at 16 + 1 + 4 =
// 21; with 16 high and a vertical margin of 2, rows are 20 high.
void Menu::SizeForIcons(bool anyIcon, int widestIcon, int tallestIcon) {
    labelOffset = anyIcon ? std::max(14, widestIcon + leftMargin + rightMargin)
                          : leftMargin + rightMargin + 14;
    int iconPart = std::max(iconSize, tallestIcon);
    if (iconPart == 0) iconPart = MenuIconSize >= 1 ? MenuIconSize : 16;
    itemHeight = std::max(16, iconPart + 2 * verticalMargin);
    // Labels wider than the screen are cut to it by the frame.
    int width = widestLabel + labelOffset + 30;
    const char* empty = GetZorWMMessage(98, "Empty");
    if (itemCount == 0 && gDisplay) width += GetTextWidth(fontSlot, empty);
    if (gDisplay && width > static_cast<int>(gScreenRect.width) && gScreenRect.width > 0)
        width = static_cast<int>(gScreenRect.width);
    rect.width = static_cast<uint32_t>(std::max(width, 7));
    // Separators have a height of their own, so they are counted apart from the rows. height is
    // the whole column, while rect.height below is capped to what a window can have.
    height = itemCount == 0 ? static_cast<uint32_t>(itemHeight + 6)
                            : static_cast<uint32_t>((itemCount - separatorCount) * itemHeight +
                                                    separatorCount * kSeparatorHeight + 6);
    // The frame is sized again when it shows, no taller than its screen.
    rect.height = std::min<uint32_t>(height, kMaxXSize);
}

// Fetches the pictures that were put off at start-up and measures again with their true sizes. The
// flag is cleared first, so the work is done once. If the measures come out as before, the windows
// already fit and no resize requests are sent.
void Menu::LoadDeferredIcons() {
    if (!iconsDeferred) return;
    iconsDeferred = false;
    bool anyIcon = false;
    int widestIcon = 0, tallestIcon = 0;
    // SVG and PNG pictures are still decoded only when they are drawn.
    DeferScalablePictures decodeWhenDrawn;
    for (int i = 0; i < itemCount; ++i) {
        LoadPendingIcon(i);
        const MenuItemSlot& s = items[i];
        if (!s.icon || s.function == ZORWM_SEPARATOR) continue;
        anyIcon = true;
        widestIcon = std::max(widestIcon, s.icon->width);
        tallestIcon = std::max(tallestIcon, s.icon->height);
    }
    const int32_t oldOffset = labelOffset, oldItemHeight = itemHeight;
    const uint32_t oldWidth = rect.width;
    SizeForIcons(anyIcon, widestIcon, tallestIcon);
    if (!gDisplay || !frame ||
        (labelOffset == oldOffset && itemHeight == oldItemHeight && rect.width == oldWidth))
        return;
    // Pictures of another size than counted: the windows follow; the items
    // are placed when the menu shows.
    XResizeWindow(gDisplay, frame, rect.width, std::max<uint32_t>(1, rect.height));
    int column = 3;
    for (int i = 0; i < itemCount; ++i) {
        const bool sep = items[i].function == ZORWM_SEPARATOR;
        items[i].contentY = column;
        column += sep ? kSeparatorHeight : itemHeight;
        XResizeWindow(gDisplay, items[i].window, std::max<int>(1, rect.width - 6),
                      sep ? 8 : itemHeight - 1);
    }
    XResizeWindow(gDisplay, dropMarker, std::max<int>(1, rect.width - 6), 1);
}

// Fetches one put-off picture, at most once: the flag goes down before the attempt, so a picture
// that won't load isn't tried again at each drawing. An index out of range or an item with nothing
// pending is ignored.
void Menu::LoadPendingIcon(int index) {
    if (index < 0 || index >= itemCount || !items[index].iconPending) return;
    MenuItemSlot& s = items[index];
    s.iconPending = false;
    s.icon = MenuItemIcon(s.pendingIcon.c_str(), iconSize,
                          s.pendingContext.empty() ? nullptr : s.pendingContext.c_str());
    if (!s.icon && s.record)
        s.icon = StandInIcon(s.record, iconSize, defaultFolderImage, defaultItemImage);
    std::string().swap(s.pendingIcon);
    std::string().swap(s.pendingContext);
}

// Cuts the ties that lead to this menu, such as the parent's openChild and the window contexts,
// before its memory goes. Submenus built for its items are deleted with it; the item records are
// left alone.
Menu::~Menu() {
    if (gTimer) gTimer->CancelBoundTo(this);
    if (parent && parent->openChild == this) parent->openChild = nullptr;
    for (int i = 0; i < itemCount; ++i) {
        MenuItemSlot& s = items[i];
        if (gDisplay && s.window) {
            // An entry left behind would point to freed memory, and X may give the same window id
            // to a new window.
            XDeleteContext(gDisplay, s.window, gMenuContext);
            ForgetTextDrawable(s.window);
        }
        ReleaseImage(&s.icon);
        if (s.submenu) {
            // Detached first, so the child's destructor doesn't reach back into this menu while it
            // is being taken apart.
            s.submenu->parent = nullptr;
            delete s.submenu;
        }
    }
    for (Window& w : scrollAreas)
        if (gDisplay && w) XDeleteContext(gDisplay, w, gMenuContext);
    FreeBackground();
    delete[] items;
    ReleaseImage(&defaultFolderImage);
    ReleaseImage(&defaultItemImage);
    if (gDisplay && frame) {
        XErrorTrap trap;
        XDeleteContext(gDisplay, frame, gMenuContext);
        ForgetTextDrawable(frame);
        XDestroyWindow(gDisplay, frame);  // the item and marker windows go with it
    }
    if (gStartMenuContextMenu == this) gStartMenuContextMenu = nullptr;
}

// Gives the place in the column without the hidden items, which contentY does count. With rows of
// 24 and no separators, item 2 is at 51, or at 27 if item 0 is hidden. An index past the end gives
// the lower edge of the last item.
int Menu::ItemY(int index) const {
    int y = 3;
    for (int i = 0; i < index && i < itemCount; ++i)
        if (!items[i].hidden)
            y += items[i].function == ZORWM_SEPARATOR ? kSeparatorHeight : itemHeight;
    return y;
}

int Menu::FindItem(Window w) const {
    if (!w) return -1;
    for (int i = 0; i < itemCount; ++i)
        if (items[i].window == w) return i;
    return -1;
}

void Menu::SetOwner(Lumo* lumo) {
    owner = lumo;
    for (int i = 0; i < itemCount; ++i)
        if (items[i].submenu) items[i].submenu->SetOwner(lumo);
}

MenuItem* Menu::GetSelectedItem() const {
    if (selected < 0 || selected >= itemCount) return nullptr;
    return items[selected].record;
}

MenuItem* Menu::GetElemByWindow(Window w) const {
    int i = FindItem(w);
    return i < 0 ? nullptr : items[i].record;
}

// Compares addresses, not contents. This menu's own list is searched first, then the submenus that
// exist already; a record in a submenu not yet built gives null.
Menu* Menu::FindByItem(const MenuItem* record) {
    if (!record) return nullptr;
    for (MenuItem* it = itemList; it; it = it->next)
        if (it == record) return this;
    for (int i = 0; i < itemCount; ++i)
        if (items[i].submenu)
            if (Menu* m = items[i].submenu->FindByItem(record)) return m;
    return nullptr;
}

// The right and lower edges are outside: a menu at x 100 with a width of 200 covers 100 to 299.
// Where a submenu overlaps this menu, this menu wins, because it is tested first.
Menu* Menu::FindByPoint(const Point& p) {
    if (p.x >= rect.x && p.y >= rect.y && p.x < rect.x + static_cast<int>(rect.width) &&
        p.y < rect.y + static_cast<int>(rect.height))
        return this;
    for (int i = 0; i < itemCount; ++i)
        if (items[i].submenu)
            if (Menu* m = items[i].submenu->FindByPoint(p)) return m;
    return nullptr;
}

Menu* Menu::FindByWindow(Window w) {
    if (!w) return nullptr;
    if (w == frame || w == dropMarker || FindItem(w) >= 0) return this;
    for (int i = 0; i < itemCount; ++i)
        if (items[i].submenu)
            if (Menu* m = items[i].submenu->FindByWindow(w)) return m;
    return nullptr;
}

bool Menu::InStartMenuTree() { return gStartMenu && GetTopMenu() == gStartMenu; }

// A single entry with function 0 or a separator counts as nothing to show. Other lists aren't
// looked into, so two separators would pass.
bool Menu::HasShowableItems() const {
    if (itemCount == 0) return false;
    if (itemCount == 1 && (items[0].function == 0 || items[0].function == ZORWM_SEPARATOR))
        return false;
    return true;
}

// XFindContext gives 0 on success, so another value means that the window is not registered to a
// menu. The key is tested too, because it is 0 before Menu::Initialize has run.
Menu* MenuOfWindow(Window w) {
    XPointer data = nullptr;
    if (!w || !gDisplay || !gMenuContext || XFindContext(gDisplay, w, gMenuContext, &data) != 0)
        return nullptr;
    return reinterpret_cast<Menu*>(data);
}

// Hides the menu and then deletes it or marks it as doomed; either way the caller must not use the
// pointer afterwards. Parents are checked for a run as well, because one further up may still come
// back to this menu.
void DisposeMenu(Menu* menu) {
    if (!menu) return;
    if (menu->shown) menu->Hide();
    for (Menu* m = menu; m; m = m->parent)
        if (m->running > 0) {
            // Deleted by the run that holds it, once it returns.
            menu->doomed = true;
            return;
        }
    delete menu;
}

namespace {

void HideIfShown(Menu* m) {
    if (m && m->shown) m->Hide();
}

Menu* FocusControlMenu() {
    if (!gFocusLumo) return nullptr;
    return gFocusLumo->ctrlMenu;
}

}  // namespace

// Hides those top menus that are shown, each through its own Hide. keepStartMenu spares the start
// menu but not its context menu. The taskbar comes last, after the menus that belong to it, and
// hides just with the auto-hide setting on and if it isn't hidden yet.
void HideAllMenus(bool allowTaskbarHide, bool keepStartMenu) {
    HideIfShown(FocusControlMenu());
    HideIfShown(gCtrlMenu);
    HideIfShown(gDndMenu);
    HideIfShown(gIconMenu);
    if (gRootLumo) HideIfShown(gRootLumo->ctrlMenu);
    if (UseTaskbar && gTaskbar) {
        HideIfShown(gTaskbar->menu);
        HideIfShown(gTaskbar->clockMenu);
        HideIfShown(gTaskbar->kbMenu);
        HideIfShown(gTaskbar->securityMenu);
    }
    if (!keepStartMenu) HideIfShown(gStartMenu);
    HideIfShown(gStartMenuContextMenu);
    if (UseTaskbar && gTaskbar) {
        HideIfShown(gStartButtonMenu);
        HideIfShown(gToolbarMenu);
    }
    HideIfShown(gPagerMenu);
    if (allowTaskbarHide && UseTaskbar && TaskbarAutoHide && gTaskbar && !gTaskbar->hidden)
        gTaskbar->Hide();
}

namespace {

// Collects the current top menus, with null for those that don't exist. The array is static and
// filled anew by each call, so a result holds only until the next one. It has 12 places and 11 are
// used; a longer list needs a larger array.
Menu* const* ShownOrder(int* n) {
    static Menu* list[12];
    int k = 0;
    list[k++] = FocusControlMenu();
    list[k++] = gRootLumo ? gRootLumo->ctrlMenu : nullptr;
    list[k++] = gCtrlMenu;
    list[k++] = gIconMenu;
    list[k++] = UseTaskbar && gTaskbar ? gTaskbar->menu : nullptr;
    list[k++] = gStartMenu;
    list[k++] = gStartMenuContextMenu;
    list[k++] = UseTaskbar ? gStartButtonMenu : nullptr;
    list[k++] = UseTaskbar ? gToolbarMenu : nullptr;
    list[k++] = gDndMenu;
    list[k++] = gPagerMenu;
    *n = k;
    return list;
}

}  // namespace

bool IsAnyMenuMapped() { return GetMappedMenuWindow() != 0 || (gCtrlMenu && gCtrlMenu->shown); }

Window GetMappedMenuWindow() {
    int n = 0;
    Menu* const* list = ShownOrder(&n);
    // The first shown menu in the order of the list wins. One without a frame gives 1, which keeps
    // the answer nonzero but is no window to draw on or query.
    for (int i = 0; i < n; ++i)
        if (list[i] && list[i]->shown) return list[i]->frame ? list[i]->frame : 1;
    return 0;
}
