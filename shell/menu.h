// The popup menus of the shell: a frame window with one child window per
// item, built over a MenuItem list. Drawing, placement and showing are in
// menu_show.cpp and menu_draw.cpp, pointer and keyboard handling and item
// execution in menu_navigation.cpp, the item states in menu_states.cpp.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/rect.h"

class Lumo;
class MzImage;
struct MenuItem;

// Gravity flags of Show: how the opening animation grows.
enum : int { kGrowFromLeft = 1, kGrowFromRight = 2, kGrowFromTop = 4, kGrowFromBottom = 8 };

// The coordinate that stands for "no pointer position" in DrawItem.
constexpr int kNoPosition = -2147483647;
constexpr int kNoRequestedPoint = 2147483647;
constexpr int kSeparatorHeight = 9;

// One item's drawing state (the arrays of the menu, one element per item).
struct MenuItemSlot {
    Window window = 0;
    MzImage* icon = nullptr;
    const char* label = "";
    uint32_t function = 0;
    const char* command = nullptr;
    char hotKey = 0;
    class Menu* submenu = nullptr;
    MenuItem* children = nullptr;
    MenuItem* record = nullptr;
    bool hidden = false;  // left out of the shown menu
    int placedY = -1;     // y the item window was last moved to
    int contentY = 3;     // y in the whole column of items (ItemY)
    bool inView = false;  // mapped in the part of the column that shows
    Pixmap pixmap = 0;    // the item's piece of a tinted background
    // Its own picture, loaded when the item is first drawn (menus taller
    // than the screen).
    bool iconPending = false;
    std::string pendingIcon, pendingContext;
};

class Menu {
public:
    // An empty menu with the common look, without owner (tests, placeholders).
    Menu();
    Menu(int iconSize, MenuItem* items, int fontSlot, Menu* parent, Lumo* owner, int leftMargin,
         int rightMargin, int verticalMargin, MzImage* folderImage, MzImage* itemImage);
    virtual ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Class set-up: the menu context and the built-in marks (once).
    static void Initialize();

    virtual void Show(int x, int y, int gravity);
    virtual void Hide();
    virtual void OnExpose(Window w);
    virtual void DrawItem(int index, bool track, int x, int y, int rootX, int rootY);
    virtual int FindItem(Window w) const;
    virtual void OnLeave(Window w, int x, int y, int rootX, int rootY);
    virtual void OnEnter(Window w, int x, int y, int rootX, int rootY);
    virtual void OnButtonPress(Window w, int x, int y, int rootX, int rootY);
    virtual void OnButtonRelease(XButtonEvent* ev);
    virtual void OnMotion(Window w, int x, int y, int rootX, int rootY);
    // A start-menu entry dragged with button 1 from its press position: to
    // another place in its menu (the folder's sort order), into another
    // menu of the start menu's tree (cut and paste) or onto another program.
    void DragItem(Window w, const Point& press);
    // A drag over the menu: the drop marker above or below the item under
    // the root point; active false removes it.
    void OnDragMotion(Window w, bool active, const Point& root);
    // An XDND drag of another program at the root point over window w of
    // the menu: the drop marker follows, and the item under the point is
    // selected as the pointer's entering would (its sub-menu opens after
    // the delay), since the pointer belongs to the drag's source.
    void FollowXdndDrag(Window w, const Point& root);
    // The pointer came onto item window w: it is selected, and its
    // sub-menu opens (or an open one closes) after the delay.
    void EnterItem(Window w, int x, int y, int rootX, int rootY);
    // The right button on a start-menu entry (menu_context.cpp).
    void ShowItemContextMenu(const XButtonEvent* ev);
    virtual bool IsFunctionEnabled(int function, int index) const;
    virtual bool IsFunctionVisible(int function, int index) const;
    virtual int ExecFunction(int function, int index);

    bool IsFunctionChecked(int function) const;
    bool IsFunctionRadioOn(int function, int index) const;

    // Loads an item's own picture that waited for its first drawing.
    void LoadPendingIcon(int index);
    // Loads the pictures a menu built during start-up left for later and
    // sizes the menu for them, as if they had been there from the start.
    void LoadDeferredIcons();

    int ItemY(int index) const;
    // A menu taller than its screen shows part of its column of items in a
    // frame as high as the screen, with a scroll area at each end.
    bool Scrollable() const { return height > rect.height && rect.height > 0; }
    // y of an item in the frame at the current scroll.
    int ItemTop(int index) const;
    // Where the items start below the top (and end above the bottom).
    int ScrollBand() const;
    // Moves the column so that it starts scrollTo pixels above the top of
    // the part shown (clamped); true when it moved.
    bool ScrollTo(int scrollTo);
    // The wheel over the menu: steps of three items, negative upwards.
    void OnWheel(int steps);
    // Places and maps the item windows that show, unmaps the others.
    void LayOutItems();
    // The position (and gravity) at which the menu opens for a pointer point.
    void CalcPopupPosition(Point* out, const Point& p, int* gravity);
    void SetOwner(Lumo* lumo);
    Menu* GetTopMenu() {
        Menu* m = this;
        while (m->parent) m = m->parent;
        return m;
    }
    MenuItem* GetSelectedItem() const;
    MenuItem* GetElemByWindow(Window w) const;
    Menu* FindByItem(const MenuItem* record);
    Menu* FindByPoint(const Point& p);
    Menu* FindByWindow(Window w);

    // The opening slide (menu_show.cpp): the frame steps through its
    // rectangles on the main timer queue, the items drawn once as they come
    // into sight; input never waits for it.
    bool Sliding() const { return slideNext < slideSteps.size(); }
    void OnSlideStep();
    // Puts the frame at the slide's end at once (input that needs the whole
    // menu); hiding drops the slide instead.
    void FinishSlide();
    // The item stands wholly inside the frame's rectangle of the slide's
    // current step (always, without a slide).
    bool InSlideFrame(int index) const;

    // Navigation and running (menu_navigation.cpp).
    void OnSubmenuTimer();
    // The pointer's quick move over a parent whose sub-menu is open, decided
    // QuickMoveMenuTime after it began: the item it stayed on is entered, or,
    // after a leave of the frame, the sub-menu closes. An enter of the
    // sub-menu meanwhile drops it.
    void OnQuickMoveTimer();
    void OpenSubmenu(int index);
    void SelectNextItem();
    void SelectPrevItem();
    void MoveRight();
    void MoveLeft();
    void ExecSelectedItem();
    bool ExecHotKey(char c);
    void ExecItem(int index);
    // The start menu's tree holds this menu.
    bool InStartMenuTree();

    // Whether the visible items would show anything (the Show test).
    bool HasShowableItems() const;

    Window frame = 0;
    Rect rect;
    Point requested{kNoRequestedPoint, kNoRequestedPoint};
    bool shown = false;
    // A top menu of the desktop: the client that had the focus when it
    // opened (its own focus takes it from that window's record).
    Window focusBefore = 0;
    int32_t itemCount = 0;
    int32_t separatorCount = 0;
    int32_t selected = -1;
    Menu* parent = nullptr;
    Menu* openChild = nullptr;
    int32_t labelOffset = 0;
    int32_t itemHeight = 16;
    int32_t leftMargin = 1, rightMargin = 4, verticalMargin = 2;
    int32_t fontSlot = 4;
    int32_t iconSize = 16;
    // The widest label, measured once.
    int32_t widestLabel = 0;
    // Every own picture waits for LoadDeferredIcons.
    bool iconsDeferred = false;
    // Height of the whole column of items; rect.height is the frame's.
    uint32_t height = 0;
    // Pixels of the column scrolled above the part shown.
    int32_t scroll = 0;
    // The scroll areas at the top and the bottom of a scrollable menu.
    Window scrollAreas[2] = {0, 0};
    Lumo* owner = nullptr;
    MzImage* defaultFolderImage = nullptr;
    MzImage* defaultItemImage = nullptr;
    MenuItemSlot* items = nullptr;
    MenuItem* itemList = nullptr;
    MenuItem* contextItem = nullptr;
    Window dropMarker = 0;
    int32_t markerItem = -1;  // the item the drop marker sits at, -1 none
    int32_t markerSide = -1;  // 3 above it, 2 below it
    int32_t pendingSubmenu = -1;
    // The slide's frame rectangles and the next one to show.
    std::vector<Rect> slideSteps;
    size_t slideNext = 0;
    // A quick move waiting for its timer: 0 none, 1 an enter of quickWindow
    // at quickAt (root quickRoot), 2 a leave of the frame.
    int32_t quickMove = 0;
    Window quickWindow = 0;
    Point quickAt{0, 0}, quickRoot{0, 0};
    uint32_t releaseModifiers = 0;
    // Set while one of this menu's items runs; a delete asked meanwhile
    // waits until the run returns (DisposeMenu).
    int32_t running = 0;
    bool doomed = false;
    // The frame and item windows were marked as drop targets.
    bool xdndMarked = false;
    // The gradient or tinted background and the colour pair it was made for.
    Pixmap backgroundPixmap = 0;
    unsigned backgroundWidth = 0, backgroundHeight = 0;
    unsigned long backgroundColor = 0, backgroundColor2 = 0;
    bool backgroundRecorded = false;

protected:
    // The label offset, item height and sizes for pictures of these extents.
    void SizeForIcons(bool anyIcon, int widestIcon, int tallestIcon);
    // Windows of a subclass that follow the items (after LayOutItems).
    virtual void PlaceExtraWindows() {}
    void DrawScrollArea(int which);
    void DrawFrame();
    // Sets the frame's and the items' background before the menu shows:
    // plain MenuColor, the MenuColor -> MenuColor2 gradient, or the screen
    // under the menu tinted with MenuColor.
    void PrepareBackground(int x, int y);
    // The background of an unselected item when no MenuImage is loaded.
    void SetItemBackground(int index);
    void FreeBackground();
    void DrawSeparator(int index);
    void DrawItemContents(int index, bool active);
    void ClearSelection();
    // Runs an item's function with the menu kept alive; false when the menu
    // was disposed of meanwhile (the caller must not touch it).
    bool RunGuarded(int function, int index, bool direct);
};

class StartMenu : public Menu {
public:
    using Menu::Menu;
    // The menu of the start button over its items (shell/start_menu.cpp).
    StartMenu(MenuItem* items, int iconSize);
    ~StartMenu() override;
    // The shared images, made before the first start menu.
    static void Initialize();
    // Shows the menu beside the taskbar, the start button pressed.
    void Popup();
    void Hide() override;
    void OnExpose(Window w) override;
    int FindItem(Window w) const override;
    int ExecFunction(int function, int index) override;
    // Hangs the reloaded recent items under the item that shows them.
    void UpdateRecentsMenu();

protected:
    void PlaceExtraWindows() override;

public:
    Window logoWindow = 0;
    Window* inputWindows = nullptr;  // one input-only window over each row
    Menu* contextMenu = nullptr;     // the menu of the right button on an entry
};
class Icon;
// The desktop icons' context menu (icon_menu_functions.cpp): it remembers
// the icon it was opened on and runs the icon functions.
class IconMenu : public Menu {
public:
    using Menu::Menu;
    ~IconMenu() override;
    bool IsFunctionEnabled(int function, int index) const override;
    int ExecFunction(int function, int index) override;
    // The trash icon's delete item reads "Clean"; other icons get the
    // configured label back.
    void PrepareTrashLabel(Icon* on);
    Icon* icon = nullptr;
};
class ToolbarMenu;  // shell/toolbar_menu.h
class DndMenu;      // shell/dnd_menu.h

extern StartMenu* gStartMenu;
extern Menu* gStartMenuContextMenu;
// Clears the context menu's item, freeing it when it is an empty folder's
// stand-in record.
void ForgetStartMenuContextItem(Menu* contextMenu);
extern IconMenu* gIconMenu;
extern ToolbarMenu* gToolbarMenu;
extern DndMenu* gDndMenu;
extern Menu* gPagerMenu;
extern Menu* gStartButtonMenu;
extern Menu* gCtrlMenu;
extern XContext gMenuContext;
extern int gSubmenuToLeft;

// The menu a window belongs to, or null.
Menu* MenuOfWindow(Window w);
// Deletes a menu now, or, while one of its items runs, when that run ends.
void DisposeMenu(Menu* menu);
// Hides every shown menu, the start menu unless keepStartMenu; with
// allowTaskbarHide an auto-hiding taskbar hides as well.
void HideAllMenus(bool allowTaskbarHide, bool keepStartMenu);
// Any of the shell's menus is shown.
bool IsAnyMenuMapped();
// The frame of the first shown menu, or 0.
Window GetMappedMenuWindow();
