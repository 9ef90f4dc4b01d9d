// The Desktop: the root window's contents. It owns the managed windows (in
// the order they were managed, not the stacking order), keeps the list of
// windows kept on top, the desktop icons, accessories and wallpaper state,
// the placement cursor and the focus-holder window.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "core/geometry.h"
#include "core/list.h"

class Lumo;
class Icon;
class Accessory;
class MzImage;
struct MenuItem;

class Desktop {
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    List<Lumo> windows;
    List<Icon> icons;
    List<Lumo> onTopWindows;
    List<Accessory> accessories;
    int32_t cascadeX = 0;
    int32_t cascadeY = 0;
    MzImage* wallpaper = nullptr;
    Window focusHolder = 0;
    Colormap installedColormap = 0;
    Lumo* colormapOwner = nullptr;
    char wallpaperDir[4096] = {};
    List<char> wallpaperNames;
    bool iconsCreated = false;

    void CreateDummyWindow();
    void FocusDummyWindow();
    Lumo* FindWindow(Window client, bool reapply);
    void PlaceWindow(Point* result, const Point& frameSize, const Point& pageOffset, bool centre);
    void FocusUnderPointer(bool usePointer);
    void ManageExistingWindows();
    // The steps after an existing window's record was built: the window
    // list, the input hint and the initial state (wmState: its WM_STATE).
    void AdoptWindow(Lumo* lumo, int wmState);
    void KeepWindowsOnScreen(bool currentPage);
    void UpdateMiniatures();
    void RedrawFrameButtons();
    void RedrawFrames(bool flag);
    bool FindVkbdWindows(List<Lumo>* out);
    // Over the shell's lists (shell/desktop_shell.cpp).
    void StartAccessories();
    // The wallpaper (shell/wallpaper*.cpp): builds and shows the current
    // page's background; adopts a background made elsewhere (the reference
    // passes to the desktop); draws the logos onto an image; arms or stops
    // the rotation, and steps it.
    void SetWallPaper();
    // Start-up: the background is built once the taskbar and the frames
    // are drawn, before the main loop serves other clients (the icons are
    // drawn over it again then). FinishPendingWallPaper builds it then, or
    // sooner for what needs it (the locker's picture); a SetWallPaper or an
    // adopted background meanwhile takes its place.
    void ShowWallPaperLater();
    void FinishPendingWallPaper();
    void SetBackgroundImage(MzImage* image);
    bool DrawLogo(MzImage* image);
    void SetWallPaperTimer();
    void NextWallPaper();
    int CountWindowsOnPage();
    // A renamed icon file: the icon's record follows (shell/desktop_shell.cpp).
    void RenameIconFile(const char* oldPath, const char* newPath);

    // The desktop icons (shell/desktop_icon_set.cpp and
    // shell/desktop_icon_positions.cpp).
    bool CreateIcons(MenuItem* only);
    void DeleteIcons();
    void DeleteIcon(Icon* icon, MenuItem* record);
    void UpdateTrashIcon();
    void RedrawIcons();
    void RepositionIcons();
    void RotateIconPositions();
    void AlignIcon(Icon* icon);
    void LineupIcons();
    void OrderIcons();
    int LoadIconPositions(MenuItem* first);
    int SaveIconPositions(bool dropStale);
    int ScreenTriangle(const Point& p) const;
    Icon* FindIconByWindow(Window w) const;
};

extern Desktop gDesktop;

// X error handler that ignores everything (the exit path).
int IgnoreXErrors(Display* dpy, XErrorEvent* e);
// SIGCHLD handler that reaps every finished child.
void ReapChildren(int sig);
