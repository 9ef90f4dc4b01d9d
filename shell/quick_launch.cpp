/*
 * Builds, draws and runs the launcher buttons of the taskbar, and saves their order. LoadToolbar
 * makes one button for each usable entry of gToolbarItems, LayoutToolbarButtons places them in a
 * grid, and a release inside a pressed button starts its command or function. gToolbarButtons is
 * the shared state: its order is the order on screen and the one written to the folder's
 * .directory file. A drag changes that list first, then asks for a new layout and saves.
 * UpdateToolbar throws all buttons away and loads them again, so code that may trigger it must
 * check that its button still exists.
 */
#include "shell/quick_launch.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/decor_theme.h"
#include "config/folder_loaders.h"
#include "config/menu_item.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/folder_reload.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/inotify_watch.h"
#include "core/log.h"
#include "core/run_function.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/indicator.h"
#include "shell/item_drag.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "shell/taskbar_sizes.h"
#include "shell/toolbar_menu.h"
#include "shell/xdnd.h"
#include "widgets/default_icons.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/tooltip.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"
#include "zorcore/files.h"
#include "zorcore/icon_theme.h"
#include "zorcore/mime.h"

// Holds plain pointers. A button enters the list in its constructor and leaves it in its
// destructor, so membership here is the test for whether a button pointer is still alive.
List<ToolbarButton> gToolbarButtons;

namespace {

// The button whose click runs; cleared when it is deleted meanwhile.
ToolbarButton* gClickedButton = nullptr;

// The length test comes first so that s + n - m never points before the string. For "a.desktop"
// and ".desktop" n is 9 and m is 8, and the compare starts at s + 1.
bool EndsWith(const char* s, const char* tail) {
    if (!s || !tail) return false;
    const size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && std::strcmp(s + n - m, tail) == 0;
}

bool HasText(const char* s) { return s && *s; }

// Sizes from 32 up prefer the large icon, smaller ones the small icon, and either stands in when
// the other is missing. The reference added here belongs to the caller; null comes back only when
// neither icon exists.
MzImage* DefaultAppIcon(int size) {
    MzImage* d = size > 31 ? gDefaultLargeIcon : gDefaultSmallIcon;
    if (!d) d = gDefaultSmallIcon ? gDefaultSmallIcon : gDefaultLargeIcon;
    if (d) ++d->refCount;
    return d;
}

MzImage* NamedIcon(const MenuItem* item, int size) {
    const char* context = HasText(item->iconContext) ? item->iconContext : nullptr;
    return LoadIconImage(item->icon, gTimer, size, context, false);
}

// Upper bounds are inclusive up to 96 but not at 256: 48 gives 16, 49 gives 22, 97 gives 32 and
// 256 gives 64.
int EmblemSize(int iconSize) {
    if (iconSize <= 48) return 16;
    if (iconSize <= 96) return 22;
    if (iconSize < 256) return 32;
    return 64;
}

// The page number of a "go to page" command, drawn into the icon's corner.
MzImage* WithPageEmblem(MzImage* icon, const MenuItem* item, int size) {
    // Takes over the caller's reference to icon and hands back one reference, either to the same
    // image or to a marked copy. Without a page argument the icon passes through unchanged.
    const char* at = ToolbarGotoPagingArgument(item->exec);
    if (!icon || !at) return icon;
    const long page = std::strtol(at, nullptr, 10);
    char name[8];
    // The remainder keeps the text to four digits at most, which fits name with its NUL: 12345
    // becomes "2345". Negative numbers, and text that strtol can't read, become "0".
    std::snprintf(name, sizeof name, "%ld", page < 0 ? 0 : page % 10000);
    const int e = EmblemSize(size);
    MzImage* emblem = LoadIconImage(name, gTimer, e, "Emblems", false);
    if (!emblem) return icon;
    // The loaded icon may be shared: the emblem goes on a copy.
    if (MzImage* copy = icon->Duplicate()) {
        ReleaseImage(icon);
        icon = copy;
        // The emblem's far corner meets the icon's: with size 48 the emblem is 16 wide and is
        // drawn at 32, 32. When the copy can't be made, the icon goes back without an emblem.
        icon->DrawImage(emblem, size - e, size - e, nullptr);
    }
    ReleaseImage(emblem);
    return icon;
}

// The icon of an item without an icon name: by what its file is.
MzImage* FileIcon(const MenuItem* item, int size) {
    // Null means that no icon fits, and ItemIcon then takes the default one. The order of the
    // tests matters: directories normally have the execute bit set too, so they must be sorted out
    // before it is looked at.
    struct stat st;
    if (!HasText(item->desktopFile) || stat(item->desktopFile, &st) != 0) return nullptr;
    if (S_ISDIR(st.st_mode)) {
        MzImage* m = LoadIconImage("folder", gTimer, size, "Places", false);
        if (!m && gFolderSmallIcon) {
            // The folder icon is a shared global, so it gets a reference of its own for the caller
            // to release.
            m = gFolderSmallIcon;
            ++m->refCount;
        }
        return m;
    }
    // Only the owner's execute bit counts. It is tested before the suffix, so a .desktop file with
    // that bit set gets the executable's icon.
    if (st.st_mode & S_IXUSR)
        return LoadIconImage("application-x-executable", gTimer, size, "MimeTypes", false);
    if (EndsWith(item->desktopFile, ".desktop"))
        return LoadIconImage("system-run", gTimer, size, "Actions", false);
    // The name is tried first; the lookup that takes the file itself runs only when the name tells
    // nothing.
    const char* mime = xdg_mime_get_mime_type_from_file_name(item->desktopFile);
    if (!mime || std::strcmp(mime, xdg_mime_type_unknown) == 0)
        mime = xdg_mime_get_mime_type_for_file(item->desktopFile, &st);
    if (!mime || std::strcmp(mime, xdg_mime_type_unknown) == 0) return nullptr;
    char path[4096];
    if (!ZorIconTheme::current(false)->getMimeIcon(mime, size, path, sizeof path)) return nullptr;
    return CreateImageFromFile(path, gTimer, size, false);
}

// Tries the named icon, then one chosen by the file, then the default. Only a named icon can carry
// a page emblem. The result is a reference the caller owns, or null when even the defaults are
// missing.
MzImage* ItemIcon(const MenuItem* item, int size) {
    if (HasText(item->icon))
        if (MzImage* m = NamedIcon(item, size)) return WithPageEmblem(m, item, size);
    if (MzImage* m = FileIcon(item, size)) return m;
    return DefaultAppIcon(size);
}

bool TrashIsEmpty() { return ZorTrash::isEmpty(); }

// Gives the place in list order, or -1 for a button not in the list. ButtonAt is the inverse, with
// null for an index out of range.
int IndexOf(const ToolbarButton* b) {
    int i = 0;
    for (ListNode<ToolbarButton>* n = gToolbarButtons.head; n; n = n->next, ++i)
        if (n->item == b) return i;
    return -1;
}

ToolbarButton* ButtonAt(int index) {
    int i = 0;
    for (ListNode<ToolbarButton>* n = gToolbarButtons.head; n; n = n->next, ++i)
        if (i == index) return n->item;
    return nullptr;
}

// Whether the start panel runs: its button cannot be dragged then.
bool StartPanelRunning() {
    ListIterator<Lumo> it(gDesktop.windows);
    while (Lumo* l = it.Next())
        if ((l->res_class && std::strcmp(l->res_class, "Vud-iradi-dezed") == 0) ||
            (l->res_name && std::strcmp(l->res_name, "vud-iradi-dezed") == 0))
            return true;
    return false;
}

}  // namespace

// Gives the name under which an item stands in the sort order: "/a/x.desktop" gives "x.desktop"
// and "/a/b/.directory" gives "b". An empty result means the item has no name to save, and
// UpdateToolbarSortOrder leaves it out.
std::string ToolbarEntryName(const MenuItem* item) {
    if (!item || !HasText(item->desktopFile)) return "";
    std::string path = item->desktopFile;
    // A folder's own file names the folder, never an entry.
    if (path == ".directory") return "";
    static const std::string kDir = "/.directory";
    if (path.size() >= kDir.size() &&
        path.compare(path.size() - kDir.size(), kDir.size(), kDir) == 0) {
        path.resize(path.size() - kDir.size());
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return "";
        return path.substr(slash + 1);
    }
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Entries with a '*' survive from the old order; plain ones are replaced by names. Old {"*.x",
// "a", "*", "b"} with names {"b", "a"}, name "c", anchor 0 and side 1 gives {"*.x", "b", "c", "a",
// "*"}: leading patterns stay in front, later ones move behind the names.
std::vector<std::string> BuildToolbarSortOrder(const std::vector<std::string>& oldOrder,
                                               const std::vector<std::string>& names,
                                               const char* name, int anchor, int side) {
    std::vector<std::string> out;
    size_t firstPlain = 0;
    while (firstPlain < oldOrder.size() && oldOrder[firstPlain].find('*') != std::string::npos)
        out.push_back(oldOrder[firstPlain++]);
    // The new name needs a valid anchor and a side; otherwise only the given names are written.
    const bool insert = name && *name && anchor >= 0 && side != 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool here = insert && static_cast<int>(i) == anchor;
        if (here && side < 0) out.push_back(name);
        if (!names[i].empty()) out.push_back(names[i]);
        if (here && side > 0) out.push_back(name);
    }
    // Starts at firstPlain because the patterns before it were already copied; starting at 0 would
    // write them twice.
    for (size_t i = firstPlain; i < oldOrder.size(); ++i)
        if (oldOrder[i].find('*') != std::string::npos) out.push_back(oldOrder[i]);
    return out;
}

// Finds the button a drop belongs to and, in side, whether it goes before (-1) or after (1) it.
// Three cases are tried in turn: on a button, near one on the bar itself, and beyond either end.
// The result is -1 when none applies. A valid index may still come with side 0, meaning nothing is
// to move, so callers must check both.
int ToolbarDropSlot(const std::vector<Rect>& rects, int hit, bool onInner, const Point& at,
                    const Point& inInner, bool horizontal, int hw, int hh, int dragged, int* side) {
    *side = 0;
    const int n = static_cast<int>(rects.size());
    if (n == 0) return -1;
    int target = -1;
    if (hit >= 0 && hit < n) {
        const Rect& r = rects[static_cast<size_t>(hit)];
        // Here at is relative to the hit button, so its middle divides the two sides: on a button
        // 40 wide, x 10 means before it and x 20 after it.
        const bool first = horizontal ? at.x < static_cast<int>(r.width) / 2
                                      : at.y < static_cast<int>(r.height) / 2;
        target = hit;
        *side = first ? -1 : 1;
    } else if (onInner) {
        // The first button that reports a side wins, so a point within reach of two neighbours
        // goes to the earlier one.
        for (int i = 0; i < n && target < 0; ++i) {
            const int s =
                GetRectSideNearPoint(inInner, rects[static_cast<size_t>(i)], hw, hh, horizontal);
            if (s != 0) target = i, *side = s;
        }
    }
    if (target < 0) {
        const Rect& last = rects[static_cast<size_t>(n - 1)];
        const Rect& first = rects[0];
        if (horizontal ? inInner.x > last.x + static_cast<int>(last.width)
                       : inInner.y > last.y + static_cast<int>(last.height))
            target = n - 1, *side = 1;
        else if (horizontal ? inInner.x < first.x : inInner.y < first.y)
            target = 0, *side = -1;
        else
            return -1;
    }
    // With dragged 2, "before 3" and "after 1" both describe the place it already has, as does
    // dropping it on itself. side becomes 0 and the target is still returned.
    if (dragged >= 0) {
        // Places that leave the order as it is.
        if (target == dragged) *side = 0;
        if (*side == -1 && target == dragged + 1) *side = 0;
        if (*side == 1 && target == dragged - 1) *side = 0;
    }
    return target;
}

// Takes over img, which the destructor releases. Without an image, an item that names an icon gets
// that icon or the default one.
ToolbarButton::ToolbarButton(Window parentWindow, const Rect& r, MenuItem* menuItem, MzImage* img,
                             bool shapedButton)
    : Button(parentWindow, r), item(menuItem), defaultImage(img) {
    themePart = DECOR_TOOL_BUTTON;
    if (!defaultImage && item && HasText(item->icon) && gDisplay) {
        const int size = gTaskButtonIconSize;
        defaultImage = NamedIcon(item, size);
        if (!defaultImage) defaultImage = DefaultAppIcon(size);
    }
    if (tooltip && item) tooltip->SetText(item->name);
    if (!gToolbarButtons.Contains(this)) gToolbarButtons.InsertTail(this);
    if (shapedButton) ApplyShape();
    // currentImage is a second pointer to an image the button owns and has no reference of its
    // own; it must point to defaultImage or alternativeImage.
    currentImage = defaultImage;
}

ToolbarButton::~ToolbarButton() {
    // Tells OnRelease, which may be further up the call stack, that its button is gone.
    if (gClickedButton == this) gClickedButton = nullptr;
    gToolbarButtons.Remove(this);
    // The context menu can outlive the button, so its pointer back must be cleared here.
    if (gToolbarMenu && gToolbarMenu->button == this) gToolbarMenu->button = nullptr;
    ReleaseImage(&defaultImage);
    ReleaseImage(&alternativeImage);
    currentImage = nullptr;
}

void ToolbarButton::Map() {
    if (!gTaskbar) return;
    gTaskbar->ArrangeButtons(false, true, true);
    Button::Map();
    if (window) SetXdndAware(window);
}

void ToolbarButton::Unmap() {
    if (!gTaskbar) return;
    Button::Unmap();
    gTaskbar->ArrangeButtons(false, true, true);
}

// rect is stored even without a window, since hit tests and drop targets read it. A zero width or
// height is sent as 1 because X rejects empty windows.
void ToolbarButton::MoveResize(const Rect& r) {
    rect = r;
    if (window && gDisplay) {
        XErrorTrap trap;
        XMoveResizeWindow(gDisplay, window, r.x, r.y, r.width ? r.width : 1,
                          r.height ? r.height : 1);
    }
}

void ToolbarButton::DrawBackground() {
    if (!window || !gDisplay) return;
    XErrorTrap trap;
    MzImage* pressedTheme = gDecorTheme ? gDecorTheme->GetImage(themePart, 0) : nullptr;
    MzImage* overTheme = gDecorTheme ? gDecorTheme->GetImage(themePart, 2) : nullptr;
    // An idle button shows the theme's highlight image if it is highlighted, else its own piece of
    // background, else the plain colour. A pressed or held one tries the theme's pressed image,
    // then pressedImage, then the active colour with a line on top.
    if (pressed != 1 && !heldDown) {
        if (gDecorTheme && highlight && overTheme)
            overTheme->SetBackground(window);
        else if (image && pressedImage)
            image->SetBackground(window);
        else
            XSetWindowBackground(gDisplay, window, ButtonColor.pixel);
        // Setting a window's background changes nothing on screen by itself; clearing paints it.
        // That is why each branch clears after setting, and why the line below is drawn only after
        // the clear.
        XClearWindow(gDisplay, window);
        return;
    }
    if (pressedTheme) {
        pressedTheme->SetBackground(window);
        XClearWindow(gDisplay, window);
    } else if (pressedImage) {
        pressedImage->SetBackground(window);
        XClearWindow(gDisplay, window);
    } else {
        XSetWindowBackground(gDisplay, window, ButtonActiveColor.pixel);
        XClearWindow(gDisplay, window);
        XSetForeground(gDisplay, gGC, gWhiteColor.pixel);
        XDrawLine(gDisplay, window, gGC, 2, 2, static_cast<int>(rect.width), 2);
    }
}

void ToolbarButton::Draw() {
    if (!window || !gDisplay) return;
    DrawBackground();
    MzImage* shown = currentImage ? currentImage : defaultImage;
    if (shown) {
        // Centres the icon within a margin of 4 pixels: height 40 and icon size 24 give (40 - 8 -
        // 24) / 2 + 4 = 8.
        const int at = (gTaskButtonHeight - 8 - gTaskButtonIconSize) / 2 + 4;
        XErrorTrap trap;
        shown->Display(window, ImagePoint{at, at});
    }
    const bool down = pressed == 1 || heldDown;
    if (down && !(gDecorTheme && gDecorTheme->GetImage(themePart, 0))) {
        // A button that is only heldDown must look pressed as well, so pressed is set for the base
        // class's drawing and then put back. With a pressed image in the theme this step is
        // skipped, as DrawBackground has already shown the state.
        const int32_t was = pressed;
        pressed = 1;
        Button::Draw();
        pressed = was;
    }
}

// Null leaves the current image in place, which covers a trash button without a full icon. No
// reference is taken, so img must be one of the button's own images.
void ToolbarButton::SetCurrentImage(MzImage* img) {
    if (img) currentImage = img;
}

void ToolbarButton::OnEnter() {
    Button::OnEnter();
    if (!(gDecorTheme && gDecorTheme->GetImage(themePart, 2))) Button::Draw();
}

void ToolbarButton::OnLeave() {
    Button::OnLeave();
    // Draw clears the window and repaints background and icon, which removes what the base class
    // drew on top in OnEnter.
    if (!(gDecorTheme && gDecorTheme->GetImage(themePart, 2))) Draw();
}

void ToolbarButton::OnPress(XButtonEvent* ev) {
    const bool keepStart = item && item->function == ZORWM_POPUP_START_MENU;
    HideAllMenus(false, keepStart);
    HideAllTooltips();
    Button::OnPress(ev);
}

void ToolbarButton::OnRelease(XButtonEvent* ev) {
    // Remembered before the reset, since a release counts as a click only if the press was on this
    // button too.
    const bool wasPressed = pressed == 1;
    pressed = 0;
    const Point at{ev ? ev->x_root : 0, ev ? ev->y_root : 0};
    // The same point is passed twice, so the distance is nil and the time since the press is what
    // remains to be judged.
    if (ev && wasPressed && IsInside(ev) && IsDoubleClick(pressTime, ev->time, at, at, false)) {
        gClickedButton = this;
        OnClick(1);
        // The click can rebuild the toolbar and delete this button. The destructor then clears
        // gClickedButton, and no member may be touched any more, not even to redraw.
        const bool gone = gClickedButton != this;
        gClickedButton = nullptr;
        if (gone) return;
    }
    SetHighlight(1);
    Draw();
}

void ToolbarButton::OnClick(int) {
    if (!item) return;
    // The item may go with a toolbar rebuild that it starts: copies first.
    const std::string command = item->exec ? item->exec : "";
    const std::string workDir = item->workDir ? item->workDir : "";
    const std::string desktopFile = item->desktopFile ? item->desktopFile : "";
    const std::string icon = item->icon ? item->icon : "";
    const uint32_t function = item->function;
    // A command takes precedence; the function number runs only for items without one.
    if (!command.empty()) {
        const pid_t pid =
            ExecCommand(command.c_str(), workDir.empty() ? nullptr : workDir.c_str(), false, true);
        if (pid > 0) gLastLaunchPid = pid;
    } else if (function != 0) {
        RunFunction(function);
    }
    // Only items with a file and a command of their own are remembered. Window manager commands
    // and the start panel are left out. Everything used here is a local copy, as the button may be
    // gone by now.
    if (!desktopFile.empty() && !command.empty() && command.find("ZORWM_") == std::string::npos &&
        command.find("vud-iradi-dezed") == std::string::npos)
        putEntryToRecentsMenu(desktopFile.c_str(), icon.c_str(), gDisplay, ProgsOnlyInRecentsMenu);
}

void ToolbarButton::OnButton3Press(XButtonEvent* ev) {
    if (gFocusLumo) {
        if (gFocusLumo->ctrlMenu && gFocusLumo->ctrlMenu->shown) gFocusLumo->ctrlMenu->Hide();
    } else {
        AssertFailed("tbutton", 945);
    }
    HideAllMenus(false, false);
    HideAllTooltips();
    if (gToolbarMenu && ev) {
        // The menu has to know which button it was opened on before it is shown; the destructor
        // clears this pointer if the button goes first.
        gToolbarMenu->button = this;
        gDndDropPoint = Point{ev->x_root, ev->y_root};
        Point at{};
        int gravity = 0;
        gToolbarMenu->CalcPopupPosition(&at, gDndDropPoint, &gravity);
        gToolbarMenu->Show(at.x, at.y, gravity);
    }
    Button::OnButton3Press(ev);
}

void ToolbarButton::OnMotion(XMotionEvent* ev, int pressX, int pressY) {
    if (!item || FixedTaskbar || !gTaskbar || !gDisplay) {
        Button::OnMotion(ev, pressX, pressY);
        return;
    }
    const bool startPanel = item->function == ZORWM_POPUP_START_MENU ||
                            (item->exec && std::strstr(item->exec, "vud-iradi-dezed"));
    // Returns before the focus or the pointer is touched, so there is nothing to undo here.
    if (startPanel && StartPanelRunning()) return;
    bool grabbed = false;
    {
        XErrorTrap trap;
        XSetInputFocus(gDisplay, window, RevertToParent, CurrentTime);
        // Without the grab the press's own grab still carries the drag.
        grabbed =
            GrabPointer(gDisplay, gRoot, True, ButtonReleaseMask | Button1MotionMask, GrabModeAsync,
                        GrabModeAsync, gTaskbar->inner, None, CurrentTime) == GrabSuccess;
    }
    Window dropWindow = 0;
    Point dropRoot{};
    // Drops on the taskbar stay with it; elsewhere the file is offered.
    const Window own[] = {gTaskbar->inner, gTaskbar->frame};
    const bool dropped =
        DragItemLoop(window, defaultImage, item->desktopFile, Point{pressX, pressY}, own, 2,
                     &dropWindow, nullptr, &dropRoot);
    // The button may have gone with a rebuild while the loop ran timers.
    if (!gToolbarButtons.Contains(this)) return;
    // Only a drop inside the bar changes the order. The point is converted from root coordinates
    // because MoveInToolbar expects it relative to the window it was dropped on.
    if (dropped && dropWindow && gTaskbar && PointInRect(dropRoot, gTaskbar->CurrentRect())) {
        int x = 0, y = 0;
        Window child = 0;
        XErrorTrap trap;
        if (XTranslateCoordinates(gDisplay, gRoot, dropWindow, dropRoot.x, dropRoot.y, &x, &y,
                                  &child))
            MoveInToolbar(dropWindow, Point{x, y});
    }
    // Resets all buttons, not just this one, so that no pressed state outlives the drag.
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next()) {
        b->pressed = 0;
        b->Draw();
    }
    if (grabbed) {
        XErrorTrap trap;
        UngrabPointer(gDisplay, CurrentTime);
    }
    // Undoes the XSetInputFocus made before the drag.
    RestoreFocus();
    Button::OnMotion(ev, pressX, pressY);
}

void ToolbarButton::MoveInToolbar(Window dropWindow, const Point& point) {
    int side = 0;
    ToolbarButton* target = FindToolbarDropTarget(this, dropWindow, point, &side);
    if (!target || side == 0 || target == this) return;
    // The button leaves the list before the search, so the neighbours seen below are those of the
    // remaining row. Dragging A behind C in A B C D searches B C D, steps on from C to D and
    // inserts before it: B C A D.
    gToolbarButtons.Remove(this);
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next())
        if (b == target) break;
    if (side < 0) {
        it.InsertBefore(this);
    } else if (!it.current || !it.current->next) {
        gToolbarButtons.InsertTail(this);
    } else {
        it.Next();
        it.InsertBefore(this);
    }
    if (gTaskbar) gTaskbar->ArrangeButtons(false, true, true);
    // Saved after the list has its new order, since the names are read from it; without a name or
    // anchor nothing is added.
    UpdateToolbarSortOrder(nullptr, nullptr, 0);
}

void LoadToolbar(Taskbar* taskbar) {
    if (!gToolbarItems || !taskbar) return;
    ZorIconTheme::current(false);
    const int size = gTaskButtonIconSize;
    int position = 0;
    for (MenuItem* item = gToolbarItems; item; item = item->next) {
        // Counts items rather than buttons, so entries skipped below for having no function use up
        // the limit too.
        ++position;
        if (position > kMaxToolbarButtons) {
            LogMessage("Too much toolbar buttons (%d, max is %d)", position, kMaxToolbarButtons);
            break;
        }
        if (item->function == 0) continue;
        MzImage* full = nullptr;
        if (IsTrashMenuItem(item) && gDisplay)
            full = LoadIconImage("user-trash-full", gTimer, size, "Status", false);
        MzImage* icon = gDisplay ? ItemIcon(item, size) : nullptr;
        // The button starts outside the visible area and gets its real place from
        // LayoutToolbarButtons.
        auto* b = new ToolbarButton(taskbar->inner, Rect{-50, -50, 50, 50}, item, icon, true);
        if (full) {
            // A trash button owns both icons and currentImage picks one. If the full icon can't be
            // loaded, alternativeImage stays null and the default is shown in both states.
            b->alternativeImage = full;
            b->currentImage = TrashIsEmpty() ? b->defaultImage : full;
        }
        if (taskbar->quickHeight == 0) taskbar->quickHeight = gTaskButtonHeight;
        // The width grows with each button from a base of 3: at height 30, three buttons make 3 +
        // 3 * 32 = 99. It relies on quickWidth being 0 at the start, which DeleteToolbarButtons
        // sees to.
        taskbar->quickWidth =
            (taskbar->quickWidth ? taskbar->quickWidth : 3) + gTaskButtonHeight + 2;
    }
    // A toolbar loaded anew (also on another page than the first) shows
    // the current page's button at once, not only after the next switch.
    MarkToolbarPageButtons();
}

void DeleteToolbarButtons(Taskbar* taskbar) {
    while (gToolbarButtons.head) {
        ToolbarButton* b = gToolbarButtons.head->item;
        // Unlinked before the delete, so the head has moved on and the loop ends.
        gToolbarButtons.Unlink(gToolbarButtons.head);
        delete b;
    }
    if (taskbar) {
        taskbar->quickWidth = 0;
        taskbar->quickHeight = gTaskButtonHeight;
    }
}

void MapToolbarButtons(Taskbar*) {
    // One layout for all of them follows (the bar's own): each is only
    // mapped and marked as a drop target here.
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next()) {
        // The base class's Map is called by name because ToolbarButton::Map would lay out the
        // whole bar once per button.
        b->Button::Map();
        if (b->window) SetXdndAware(b->window);
    }
}

void UnmapToolbarButtons(Taskbar*) {
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next()) b->Button::Unmap();
}

ToolbarButton* FindToolbarButtonByWindow(Window w) {
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next())
        if (w && b->window == w) return b;
    return nullptr;
}

ToolbarButton* FindToolbarButtonAt(const Point& root) {
    if (!gTaskbar || !gDisplay) return nullptr;
    int x = 0, y = 0;
    Window child = 0;
    XErrorTrap trap;
    // Button rects are relative to the bar's inner window, so the root point is converted first. A
    // point in the gap between two buttons finds none.
    if (!XTranslateCoordinates(gDisplay, gRoot, gTaskbar->inner, root.x, root.y, &x, &y, &child))
        return nullptr;
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next())
        if (PointInRect(Point{x, y}, b->rect)) return b;
    return nullptr;
}

// point is relative to w, which may be a button, the inner window or another one. Collects the
// rects in list order, so the index from ToolbarDropSlot leads straight back to a button. A target
// may come with side 0, so callers must check side before moving anything.
ToolbarButton* FindToolbarDropTarget(ToolbarButton* dragged, Window w, const Point& point,
                                     int* side) {
    int dummy = 0;
    if (!side) side = &dummy;
    *side = 0;
    if (!gTaskbar || !gToolbarButtons.count) return nullptr;
    std::vector<Rect> rects;
    int hit = -1;
    int i = 0;
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next()) {
        rects.push_back(b->rect);
        if (hit < 0 && w && b->window == w) hit = i;
        ++i;
    }
    Point inInner = point;
    if (w != gTaskbar->inner && gDisplay) {
        int x = 0, y = 0;
        Window child = 0;
        XErrorTrap trap;
        if (XTranslateCoordinates(gDisplay, w, gTaskbar->inner, point.x, point.y, &x, &y, &child))
            inInner = Point{x, y};
    }
    // Half the dragged button's size is the reach for a drop near a button; without a dragged
    // button the full button height is used.
    const int hw = dragged ? static_cast<int>(dragged->rect.width) / 2 : gTaskButtonHeight;
    const int hh = dragged ? static_cast<int>(dragged->rect.height) / 2 : gTaskButtonHeight;
    const int index =
        ToolbarDropSlot(rects, hit, w == gTaskbar->inner, point, inInner, gTaskbar->IsHorizontal(),
                        hw, hh, dragged ? IndexOf(dragged) : -1, side);
    return index >= 0 ? ButtonAt(index) : nullptr;
}

void UpdateToolbarSortOrder(const char* name, ToolbarButton* anchor, int side) {
    const char* folder = GetZorDir(ZOR_DIR_TOOLBAR);
    if (!HasText(folder)) return;
    ZorDesktopEntry entry((std::string(folder) + "/.directory").c_str());
    // A folder without a .directory file gets a new entry, which needs a type and a name before it
    // is saved.
    if (!entry.isLoaded()) {
        entry.setType("Directory");
        entry.setName("Toolbar");
    }
    List<char> old;
    entry.getSortOrder(&old);
    std::vector<std::string> oldOrder;
    ListIterator<char> oi(old);
    while (char* s = oi.Next()) oldOrder.push_back(s);
    old.Clear(true, true);
    std::vector<std::string> names;
    int anchorIndex = -1;
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next()) {
        if (!b->item || !HasText(b->item->desktopFile)) continue;
        const std::string entryName = ToolbarEntryName(b->item);
        if (entryName.empty()) continue;
        // Taken before the push, so it is the anchor's index in names and not in gToolbarButtons:
        // if the first button has no file, the third one gets index 1.
        if (b == anchor) anchorIndex = static_cast<int>(names.size());
        names.push_back(entryName);
    }
    std::vector<std::string> order =
        BuildToolbarSortOrder(oldOrder, names, name, anchorIndex, side);
    if (order.empty()) return;
    List<char> list;
    // The list only borrows the characters of order, so order must stay unchanged until
    // setSortOrder is done. For the same reason the list is cleared with false here, while old,
    // whose strings were copied, is cleared with true.
    for (std::string& s : order) list.InsertTail(s.data());
    entry.setSortOrder(&list);
    list.Clear(false, false);
    entry.save();
}

void UpdateToolbarTrashIcon() {
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next()) {
        if (!IsTrashMenuItem(b->item)) continue;
        b->SetCurrentImage(TrashIsEmpty() ? b->defaultImage : b->alternativeImage);
        b->Draw();
        // Only the first trash button is updated.
        return;
    }
}

// Fills rows of quickColumns cells, starting at the right edge of a for positions 0 and 1 and at
// its lower edge for 2 and 3. With height 30, cells are 32 apart, so in two columns button 3 sits
// one cell right of and one below button 0.
void LayoutToolbarButtons(Taskbar* taskbar, const Rect& a, int ox, int oy) {
    if (!taskbar || !gToolbarButtons.count) return;
    const int h = gTaskButtonHeight, cell = h + 2;
    const int cols = taskbar->quickColumns > 0 ? taskbar->quickColumns : 1;
    int i = 0;
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next()) {
        int x = 0, y = 0;
        switch (taskbar->position) {
            case 0:
            case 1:
                x = a.x + static_cast<int>(a.width) + (i % cols) * cell;
                y = a.y + (i / cols) * cell;
                break;
            case 2:
            case 3:
                x = a.x + (i % cols) * cell;
                y = a.y + static_cast<int>(a.height) + (i / cols) * cell;
                break;
            default:
                AssertFailed("taskbar", 2054);
                break;
        }
        ++i;
        b->MoveResize(
            Rect{x, y, static_cast<uint32_t>(h > 0 ? h : 1), static_cast<uint32_t>(h > 0 ? h : 1)});
        if (TaskbarImage && taskbar->frameBackground) {
            // ox and oy turn the button's place into one in the bar's background, so the button
            // shows the piece it covers. The pressed image is taken one row higher, which makes
            // the background shift slightly on a press.
            b->SetImage(taskbar->frameBackground, x + ox, y + oy);
            b->SetPressedImage(taskbar->frameBackground, x + ox, y + oy - 1);
        } else {
            b->SetImage(nullptr, 0, 0);
            b->SetPressedImage(nullptr, 0, 0);
        }
        b->Draw();
    }
}

int UpdateToolbar() {
    // gTaskbarRebuilding keeps a second call from starting while the buttons are being replaced.
    if (!UseTaskbar || !gTaskbar || gTaskbarRebuilding) return 1;
    // The watch is off during the rebuild and is added again at the end. gToolbarWatch stays -1 if
    // inotify is not used or there is no folder.
    RemoveInotifyWatch(gToolbarWatch);
    gToolbarWatch = -1;
    gTaskbarRebuilding = true;
    SetRootCursor(kBusyCursor);
    ZorIconTheme::current(false);
    UnmapToolbarButtons(gTaskbar);
    // Buttons point into gToolbarItems, so they must be deleted before the items are pruned.
    DeleteToolbarButtons(gTaskbar);
    gToolbarItems = PruneMenuItems(gToolbarItems, MI_STATIC);
    gToolbarItems = nullptr;
    // Has to run before LoadToolbar, which makes its buttons from gToolbarItems and returns at
    // once while that is null.
    LoadToolbarFolder();
    LoadToolbar(gTaskbar);
    gTaskbar->SetPosition(TaskbarPosition, false, false);
    MapToolbarButtons(gTaskbar);
    gTaskbarRebuilding = false;
    gTaskbar->ArrangeButtons(true, true, true);
    SetRootCursor(kArrowCursor);
    if (UseInotify && GetZorDir(ZOR_DIR_TOOLBAR))
        gToolbarWatch = AddInotifyWatch(GetZorDir(ZOR_DIR_TOOLBAR), kFolderWatchMask);
    return 1;
}
