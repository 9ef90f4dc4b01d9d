// The quick-launch toolbar: one small square button per item of the
// quick-launch folder, right after the start button. A click runs the
// item, a right click opens the toolbar menu for it, and a drag moves it
// within the toolbar and writes the new order into the folder's SortOrder.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/list.h"
#include "core/rect.h"
#include "widgets/button.h"

class MzImage;
class Taskbar;
struct MenuItem;

// At most this many items of the folder get a place on the toolbar.
constexpr int kMaxToolbarButtons = 50;

class ToolbarButton : public Button {
public:
    ToolbarButton(Window parent, const Rect& r, MenuItem* item, MzImage* image, bool shaped);
    ~ToolbarButton() override;

    void Map() override;
    void Unmap() override;
    void Draw() override;
    void MoveResize(const Rect& r) override;
    void OnClick(int value) override;
    void OnPress(XButtonEvent* ev) override;
    // As the base, but a click whose function rebuilt the toolbar (and so
    // deleted this button) touches nothing afterwards.
    void OnRelease(XButtonEvent* ev) override;
    void OnButton3Press(XButtonEvent* ev) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnMotion(XMotionEvent* ev, int pressX, int pressY) override;
    virtual void DrawBackground();

    // Shows that image (ignored when null).
    void SetCurrentImage(MzImage* image);
    // After a drag that dropped the button at point of window: moves it
    // beside the button there and rewrites the folder's order.
    void MoveInToolbar(Window dropWindow, const Point& point);

    MenuItem* item = nullptr;
    MzImage* defaultImage = nullptr;
    MzImage* alternativeImage = nullptr;
    MzImage* currentImage = nullptr;
    bool heldDown = false;
};

extern List<ToolbarButton> gToolbarButtons;

// Creates the buttons from gToolbarItems (at most kMaxToolbarButtons).
void LoadToolbar(Taskbar* taskbar);
// Deletes all buttons and resets the quick-launch area.
void DeleteToolbarButtons(Taskbar* taskbar);
void MapToolbarButtons(Taskbar* taskbar);
void UnmapToolbarButtons(Taskbar* taskbar);
ToolbarButton* FindToolbarButtonByWindow(Window w);
// The button under a root point, or null.
ToolbarButton* FindToolbarButtonAt(const Point& root);
// Where a drop at point of window lands: the button beside which, with
// side -1 (before) or +1 (after); side 0 when the order would not change.
// dragged is the button being moved, null for a drop from outside.
ToolbarButton* FindToolbarDropTarget(ToolbarButton* dragged, Window w, const Point& point,
                                     int* side);
// Rewrites the SortOrder of the folder's ".directory" from the buttons'
// order; a name is put directly before (side -1) or after (+1) anchor's.
void UpdateToolbarSortOrder(const char* name, ToolbarButton* anchor, int side);
// The trash item's empty or full icon.
void UpdateToolbarTrashIcon();
// The layout of the buttons after the anchor rectangle (the start button,
// or the start-button origin): one cell of button height + 2 per button.
void LayoutToolbarButtons(Taskbar* taskbar, const Rect& anchor, int offsetX, int offsetY);
// The function that rebuilds the toolbar from its folder.
int UpdateToolbar();

// What follows "_GOTO_PAGING " in a command, or null when it has none.
const char* ToolbarGotoPagingArgument(const char* command);
// The page (counted from 1) a command goes to, or -1.
long ToolbarGotoPage(const char* command);
// Every button that goes to a page is held down when that page (counted
// from 0) is the current one, released otherwise, and redrawn; without an
// argument, for the page on the screen.
void MarkToolbarPageButtons(int page);
void MarkToolbarPageButtons();

// The new SortOrder from the old one and the entry names in toolbar order:
// the leading patterns (entries with '*') of the old order, the names (name
// inserted before (side -1) or after (+1) the anchor-th name when anchor is
// 0 or more), then the old order's other patterns.
std::vector<std::string> BuildToolbarSortOrder(const std::vector<std::string>& oldOrder,
                                               const std::vector<std::string>& names,
                                               const char* name, int anchor, int side);
// The entry name of a toolbar item: its file's name, or a folder's own name
// for its ".directory"; empty when it has none.
std::string ToolbarEntryName(const MenuItem* item);

// The drop-target rule on plain rectangles (the buttons' in toolbar
// order): hit is the button whose window was dropped on (-1: none, the
// point is then in the inner window when onInner), at is the point in that
// window, inInner the point in the inner window; hw, hh the probe half
// sizes; dragged the moved button (-1: a drop from outside). Answers the
// target's index (-1: none) and its side.
int ToolbarDropSlot(const std::vector<Rect>& rects, int hit, bool onInner, const Point& at,
                    const Point& inInner, bool horizontal, int hw, int hh, int dragged, int* side);
