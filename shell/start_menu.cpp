// The start menu: the menu of programs and folders that the start button
// opens beside the taskbar, with an optional logo column on its left and
// input windows over its rows, so that the whole row (logo column
// included) belongs to its item.
#include "shell/start_menu.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

#include "config/folder_loaders.h"
#include "config/menu_item.h"
#include "config/named_menus.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/folder_reload.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/menu.h"
#include "shell/menu_icons.h"
#include "shell/start_button.h"
#include "shell/taskbar.h"
#include "shell/taskbar_sizes.h"
#include "widgets/default_icons.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/text_draw.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/lumo.h"
#include "wm/window_query.h"

namespace {

// The shared images: made once, before the first start menu.
bool gImagesMade = false;
// These are duplicates of the global icons, shared by the start menus and their submenus. One
// stays null when its global icon was missing at the first Initialize.
MzImage* gLargeFolderImage = nullptr;
MzImage* gLargeItemImage = nullptr;
MzImage* gLogoImage = nullptr;

int LogoWidth() { return gLogoImage ? gLogoImage->width : 0; }

// Null without a root record, or when the root's task button is missing or is no StartButton, so
// callers have to test the result.
StartButton* TheStartButton() {
    return gRootLumo ? dynamic_cast<StartButton*>(gRootLumo->taskbarButton) : nullptr;
}

// Xlib takes property data of format 32 as an array of long, also where long has 64 bits, hence
// the unsigned long.
void PutFlag(Window w, Atom a, bool on) {
    unsigned long v = on ? 1 : 0;
    XChangeProperty(gDisplay, w, a, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&v), 1);
}

}  // namespace

StartMenuPlace StartMenuPosition(int position, int rootWidth, int rootHeight, int menuWidth,
                                 int menuHeight, int barY, int barThickness, int firstRow,
                                 int rowHeight, int buttonHeight) {
    StartMenuPlace p;
    switch (position) {
        case -1:
            p = {2, rootHeight - menuHeight - 2, kGrowFromBottom};
            break;
        case 0:
            // The menu's lower edge reaches 4 pixels into the bar: with barY 740 and a menu 400
            // high, y is 344 and the edge lies at 744.
            p = {2, barY - menuHeight + 4, kGrowFromBottom};
            break;
        case 1: {
            // 4 pixels above the lower edge of the bar's first row.
            const int rows = rowHeight != 0 ? (firstRow - barThickness) / rowHeight : 0;
            // For a thicker bar rows is negative and takes the further rows off again. Thickness
            // 60, firstRow 32 and rowHeight 28 give rows = -1 and y = 60 - 28 - 4 = 28.
            p = {2, barThickness + rows * rowHeight - 4, kGrowFromTop};
            break;
        }
        case 2:
            p = {2, buttonHeight + 2, kGrowFromLeft};
            break;
        case 3:
            // The right edge stays 2 pixels inside the root: a menu 300 wide on a root of 1920
            // opens at x 1618.
            p = {rootWidth - menuWidth - 2, buttonHeight + 2, kGrowFromRight};
            break;
        default:
            // The coordinates stay 0 here; Popup looks at known and uses the menu's present place
            // instead.
            p.known = false;
            p.gravity = 0;
            break;
    }
    return p;
}

// The flag is set before the loading and is not taken back, so the images are those of the first
// call; a later change of StartMenuLogoImage has no effect here.
void StartMenu::Initialize() {
    if (gImagesMade) return;
    gImagesMade = true;
    if (gFolderLargeIcon) gLargeFolderImage = gFolderLargeIcon->Duplicate();
    if (gDefaultLargeIcon) gLargeItemImage = gDefaultLargeIcon->Duplicate();
    if (StartMenuLogoImage && *StartMenuLogoImage && gDisplay)
        gLogoImage = LoadIconImage(StartMenuLogoImage, gTimer, -1, nullptr, false);  // own size
}

// Initialize has to come before the constructor, which reads the logo's width and the shared
// images.
StartMenu* CreateStartMenu() {
    StartMenu::Initialize();
    gStartMenu = new StartMenu(gStartMenuItems, std::max(MenuIconSize, IconSize));
    return gStartMenu;
}

// The old menu goes before the folders are reloaded, because its slots point into the items read
// from them. The icons are forgotten before the new menu looks up its own. When no menu existed
// none is built here; the start button's next press makes it.
void RenewStartMenu() {
    if (gStartMenuReloading) return;
    SetRootCursor(kBusyCursor);  // busy while the folders are read
    const bool existed = gStartMenu != nullptr;
    if (gStartMenu) {
        StartMenu* old = gStartMenu;
        // Cleared before the disposal, so that code running meanwhile finds no start menu instead
        // of one on its way out.
        gStartMenu = nullptr;
        // A menu whose item runs now is deleted when that run returns.
        DisposeMenu(old);
    }
    ReloadStartMenu();
    // Pictures changed on disk show in the new menu.
    ForgetMenuItemIcons();
    if (existed) CreateStartMenu();
    SetRootCursor(kArrowCursor);
}

// The base class builds the frame and the items, and this body adds the logo, the input windows
// and the context menu. A logo 40 pixels wide passes 45 to the base, no logo passes 0. Without a
// display or frame only the items are set up.
StartMenu::StartMenu(MenuItem* list, int size)
    : Menu(size, list, 5, nullptr, gRootLumo, LogoWidth() ? LogoWidth() + 5 : 0, 2, -1,
           gLargeFolderImage, gLargeItemImage) {
    // The logo and the input windows follow the items' final sizes.
    LoadDeferredIcons();
    if (!gDisplay || !frame) return;
    XErrorTrap trap;
    if (gLogoImage) {
        XSetWindowAttributes a{};
        a.background_pixel = StartMenuLogoColor.pixel;
        a.event_mask = ExposureMask;
        // Leaves 3 pixels above and below: a menu 406 high gets a logo column of 400. The lower
        // limit of 1 is there because X refuses a zero size.
        const int h = std::max<int>(1, static_cast<int>(rect.height) - 6);
        logoWindow = XCreateWindow(gDisplay, frame, 3, 3, static_cast<unsigned>(LogoWidth()),
                                   static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWEventMask, &a);
        // The context leads from the window back to this menu when an event arrives. Each entry
        // saved here is deleted again in the destructor.
        XSaveContext(gDisplay, logoWindow, gMenuContext, reinterpret_cast<XPointer>(this));
    }
    // The array has one window per item under the same index and starts out as zeros, which
    // FindItem and the destructor rely on.
    if (itemCount > 0) inputWindows = new Window[itemCount]();
    for (int i = 0; i < itemCount; ++i) {
        // A separator's window does not report enter or motion events. It still takes the buttons,
        // since a press it did not select would pass on to the frame behind it.
        const bool sep = items[i].function == ZORWM_SEPARATOR;
        XSetWindowAttributes a{};
        a.event_mask = ButtonPressMask | ButtonReleaseMask | OwnerGrabButtonMask |
                       (sep ? 0 : EnterWindowMask | PointerMotionMask);
        // An InputOnly window takes events and shows nothing, so the row below stays visible. X
        // accepts it only with border width and depth 0.
        inputWindows[i] = XCreateWindow(gDisplay, frame, 3, std::max(0, items[i].placedY),
                                        std::max<unsigned>(1, rect.width - 6),
                                        static_cast<unsigned>(sep ? kSeparatorHeight : itemHeight),
                                        0, 0, InputOnly, CopyFromParent, CWEventMask, &a);
        XSaveContext(gDisplay, inputWindows[i], gMenuContext, reinterpret_cast<XPointer>(this));
    }
    XResizeWindow(gDisplay, frame, std::max<unsigned>(1, rect.width),
                  std::max<unsigned>(1, rect.height));
    contextMenu = new Menu(MenuIconSize, gStartContextMenuItems, 4, nullptr, owner, 1, 4, -1,
                           nullptr, nullptr);
    gStartMenuContextMenu = contextMenu;
    PutFlag(frame, XA_ZOR_WM_FADE_SHOW, StartMenuFadeShow);
    PutFlag(frame, XA_ZOR_WM_FADE_HIDE, StartMenuFadeHide);
}

// The input windows do not move with the items by themselves, so this has to run again whenever
// the rows are placed or scrolled.
void StartMenu::PlaceExtraWindows() {
    if (!gDisplay || !frame) return;
    XErrorTrap trap;
    if (logoWindow) {
        XResizeWindow(gDisplay, logoWindow, static_cast<unsigned>(LogoWidth()),
                      std::max<unsigned>(1, rect.height - 6));
        XMapRaised(gDisplay, logoWindow);
    }
    // The input windows follow their items, over them.
    for (int i = 0; inputWindows && i < itemCount; ++i) {
        // Left mapped, the window of a row out of view would catch presses meant for whatever is
        // shown at its old place.
        if (!items[i].inView) {
            XUnmapWindow(gDisplay, inputWindows[i]);
            continue;
        }
        XMoveWindow(gDisplay, inputWindows[i], 3, items[i].placedY);
        // Raised above the item and logo windows, which would otherwise receive the pointer's
        // events themselves.
        XMapRaised(gDisplay, inputWindows[i]);
    }
}

// The globals are cleared only while they still name this menu or its context menu, because a
// newer start menu may have set its own. The context item is forgotten before the context menu is
// deleted. itemCount must still be what it was in the constructor, as it is the length of
// inputWindows.
StartMenu::~StartMenu() {
    if (gStartMenuContextMenu == contextMenu) gStartMenuContextMenu = nullptr;
    ForgetStartMenuContextItem(contextMenu);
    delete contextMenu;
    contextMenu = nullptr;
    if (gDisplay) {
        XErrorTrap trap;
        if (logoWindow) {
            XDeleteContext(gDisplay, logoWindow, gMenuContext);
            XDestroyWindow(gDisplay, logoWindow);
        }
        for (int i = 0; inputWindows && i < itemCount; ++i) {
            if (!inputWindows[i]) continue;
            // The entry goes before its window, since X can give the same id to a later window.
            XDeleteContext(gDisplay, inputWindows[i], gMenuContext);
            XDestroyWindow(gDisplay, inputWindows[i]);
        }
    }
    logoWindow = 0;
    delete[] inputWindows;
    inputWindows = nullptr;
    if (gStartMenu == this) gStartMenu = nullptr;
}

// A row answers to its item window and to its input window. Zero is refused first, because it
// would match a slot without a window.
int StartMenu::FindItem(Window w) const {
    if (!w) return -1;
    for (int i = 0; i < itemCount; ++i)
        if (items[i].window == w || (inputWindows && inputWindows[i] == w)) return i;
    return -1;
}

void StartMenu::OnExpose(Window w) {
    Menu::OnExpose(w);
    // The logo is drawn by the exposure that follows the slide's last step.
    if (Sliding() || !logoWindow || w != logoWindow || !gLogoImage || !gDisplay) return;
    XErrorTrap trap;
    // Puts the logo at the foot of its window, which is 6 pixels shorter than the menu. With a
    // menu 406 high and a logo of 100, y is 300; a logo taller than the window loses its top.
    gLogoImage->Display(logoWindow,
                        ImagePoint{0, static_cast<int>(rect.height) - gLogoImage->height - 6});
}

// A submenu is built when it is first opened and then stays in its slot. Emptying the slot, as
// UpdateRecentsMenu does, makes the next opening build it anew over the current children.
int StartMenu::ExecFunction(int function, int index) {
    if (function == kMenuItemSubmenu) {
        if (index < 0 || index >= itemCount) {
            AssertFailed("startmenu", __LINE__);
        } else if (!items[index].submenu) {
            items[index].submenu = new Menu(IconSize, items[index].children, 3, this, owner, 5, 2,
                                            -1, gLargeFolderImage, gLargeItemImage);
        }
    }
    return Menu::ExecFunction(function, index);
}

void StartMenu::Popup() {
    if (!gRootLumo) {
        AssertFailed("startmenu", __LINE__);
        return;
    }
    // The bar has to be out before its rectangle is read below, since the menu is placed against
    // it.
    if (UseTaskbar && TaskbarAutoHide && gTaskbar) gTaskbar->Show();
    StartButton* button = TheStartButton();
    if (button) {
        button->pressed = 1;
        button->Draw();
    }
    const int rootW = static_cast<int>(gRootLumo->frameRect.width);
    const int rootH = static_cast<int>(gRootLumo->frameRect.height);
    const bool bar = UseTaskbar && gTaskbar;
    const Rect r = bar ? gTaskbar->CurrentRect() : Rect{};
    // A menu longer than the root counts as the root's height: without a bar on a root 1080 high,
    // a height of 1500 gives y = 1080 - 1080 - 2 = -2.
    const StartMenuPlace p = StartMenuPosition(
        bar ? gTaskbar->position : -1, rootW, rootH, static_cast<int>(rect.width),
        std::min(static_cast<int>(height), rootH), r.y, static_cast<int>(r.height),
        gTaskbarFirstRowHeight, gTaskbarRowHeight, gTaskButtonHeight);
    int x = p.x, y = p.y, gravity = p.gravity;
    if (!p.known) {
        AssertFailed("startmenu", __LINE__);
        x = rect.x, y = rect.y;
    }
    Show(x, y, gravity);
    if (!gDisplay || !frame) return;
    XErrorTrap trap;
    // The rows the menu shows now (Show placed them): the input windows
    // take drops.
    for (int i = 0; inputWindows && i < itemCount; ++i)
        if (items[i].inView) SetXdndAware(inputWindows[i]);
    if (button && button->window)
        XSelectInput(gDisplay, button->window,
                     ButtonPressMask | ButtonReleaseMask | Button1MotionMask | ExposureMask);
}

void StartMenu::Hide() {
    Menu::Hide();
    StartButton* button = TheStartButton();
    if (!gRootLumo) AssertFailed("startmenu", __LINE__);
    if (button) {
        button->pressed = 0;
        button->Draw();
        button->SelectEvents();
    }
    if (UseTaskbar && TaskbarAutoHide && gTaskbar && gDisplay && gTimer) {
        Window root, child;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        Rect a;
        gTaskbar->GetWorkArea(&a);
        // The bar is sent back only when the pointer is already in the work area; while it rests
        // on the bar no timeout is set. The right and lower bounds are exclusive: an area at x 0
        // with width 1920 covers 0 to 1919.
        if (XQueryPointer(gDisplay, gRoot, &root, &child, &x, &y, &wx, &wy, &mask) && x >= a.x &&
            y >= a.y && x < a.x + static_cast<int>(a.width) && y < a.y + static_cast<int>(a.height))
            gTimer->SetTimeout(static_cast<uint64_t>(TaskbarHideDelay),
                               new Callback<Taskbar>(gTaskbar, &Taskbar::Hide));
    }
    if (button && gStartButtonMenu && gStartButtonMenu->shown) gStartButtonMenu->Hide();
    if (contextMenu && contextMenu->shown) contextMenu->Hide();
}

// An item whose first child comes from a "/recents" path is preferred, and only without one does
// an item's own record count. The slot takes the new children, and a submenu already built over
// the old ones is disposed of.
void StartMenu::UpdateRecentsMenu() {
    if (!gRecentsItems) return;
    int found = -1;
    for (int i = 0; i < itemCount && found < 0; ++i) {
        const MenuItem* first = items[i].children;
        if (first && first->desktopFile && std::strstr(first->desktopFile, "/recents")) found = i;
    }
    for (int i = 0; i < itemCount && found < 0; ++i) {
        const MenuItem* rec = items[i].record;
        if (rec && rec->desktopFile && std::strstr(rec->desktopFile, "/recents")) found = i;
    }
    if (found < 0) return;
    MenuItemSlot& s = items[found];
    s.children = gRecentsItems->children;
    if (s.submenu) {
        Menu* sub = s.submenu;
        // The slot, openChild and the parent pointer are all cut before the disposal, so neither
        // menu can reach the other if the deletion is put off.
        s.submenu = nullptr;
        if (openChild == sub) openChild = nullptr;
        sub->parent = nullptr;
        DisposeMenu(sub);
    }
}
