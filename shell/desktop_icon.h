// A desktop icon: one record of the desktop folder shown on the root window
// as an image window, a title window of up to two lines and an input-only
// window over both that takes the pointer and the keys; a drag window shows
// the icon while it is dragged. The icon set of the Desktop creates, places
// and deletes the icons (desktop_icon_set.cpp).
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "core/geometry.h"
#include "core/list.h"
#include "core/rect.h"

struct MenuItem;
class MzImage;
class Tooltip;
class IconMenu;

// Kinds of icon.
enum : int32_t { kIconCommand = 0, kIconFunction = 1, kIconDesktopEntry = 2 };

class Icon {
public:
    Icon() = default;
    ~Icon();
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;

    // The icon context, the link emblem (start-up).
    static void Initialize();
    // Loads the link emblem for the desktop icon size (again after a rebuild).
    static void LoadImages();
    // Frees the emblem (exit path).
    static void FreeImages();

    // Builds the windows for a record; the image gets one reference held by
    // the icon. function is used for function icons, command otherwise.
    void Init(int x, int y, MzImage* image, const char* title, const char* command,
              uint32_t function, int32_t kind, MenuItem* record);
    void SetFullImage(MzImage* image);
    // Takes the base and full pictures (one reference each) once loaded.
    void SetPictures(MzImage* base, MzImage* full);
    bool PicturesLoaded() const { return picturesLoaded; }
    // Shows the base or the full picture (the trash); redraws on a change.
    void SetImage(bool full);
    bool ShowsFullImage() const { return current != nullptr && current == fullImage; }

    void Map();
    void Unmap();
    // Moves the windows for a box origin p (the stored fields stay).
    void Move(const Point& p);
    // Stored and box positions follow p; draws selected when asked.
    void MoveBy(const Point& p, bool drawSelected);
    // Box origin = work-area origin + stored position; moves the windows
    // only when the box changed.
    void PlaceAtStored();

    void Draw(bool selected, bool rebuild);
    void Redraw(bool highlight);
    void SetHighlight(bool on);
    void ShowTooltip();
    void HideTooltip();
    void RestartTooltip();

    void Select();
    void Unselect(bool removeFromList);
    bool IsSelected() const;
    void RemoveFromSelection();
    static void UnselectAll();

    void OnButton1Press(Time time, const Point& p, unsigned int state);
    void OnButton3Press(const Point& p);
    void OnClick(Time time, const Point& p, unsigned int state);
    void DragLoop(const Point& press);

    // The windows of this icon.
    bool OwnsWindow(Window w) const {
        return w && (w == window || w == imageWindow || w == titleWindow || w == dragWindow);
    }
    MenuItem* GetMenuItem() const { return item; }
    // The icon takes drops (marked XDND-aware by the icon set).
    bool AcceptsDrops() const { return xdndAware; }

    Window imageWindow = 0;
    Window titleWindow = 0;
    Window window = 0;  // the input window
    Rect box;
    Rect stored{-1, -1, 0, 0};
    MzImage* baseImage = nullptr;
    MzImage* overImage = nullptr;
    MzImage* fullImage = nullptr;
    MzImage* fullOverImage = nullptr;
    MzImage* current = nullptr;
    Pixmap titleBackground = 0;
    Pixmap imageBackground = 0;
    char* title = nullptr;  // wrapped, at most two lines (malloc'd)
    const char* command = nullptr;
    uint32_t function = 0;
    int32_t kind = kIconCommand;
    Time pressTime = 0;
    Point pressPoint;
    time_t fileTime = 0;
    Rect titleRect;
    int32_t titleLines = 0;
    Pixmap shapeMask = 0;
    GC shapeGC = nullptr;
    Window dragWindow = 0;
    int32_t dragging = 0;
    int32_t dropAllowed = 1;
    Window dropTarget = 0;
    long dropTargetXdnd = 0;
    uint8_t dropHighlight = 0;
    Tooltip* tooltip = nullptr;
    MenuItem* item = nullptr;
    uint8_t mapped = 0;
    bool xdndAware = false;
    // Root rectangles of the image and the title (drop-target look-ups).
    Rect imageRect;
    Rect labelRect;
    // What was last drawn into the title window, to skip unchanged redraws.
    int8_t drawnState = -1;
    bool picturesLoaded = false;

private:
    void CreateWindows();
    void UpdateShape();
    void UpdateDragShape();
    void DrawTitle(Drawable d, const Rect& r, const XColor& color);
    void DrawTitlePlain();
    void FillTitleBackground(bool rebuild);
    void FillImageBackground(bool rebuild);
    void RunOpen();
    void OnImageChanged();
    friend class IconImageListener;
};

// Loads an icon's pictures (the icon set's choice by record and file);
// called when the icon first shows on the screen.
void LoadIconPictures(Icon* icon);

// Maps the image, title, drag and input windows of every icon to it.
extern XContext gIconContext;
// The selected icons in selection order (no ownership).
extern List<Icon> gSelectedIcons;
// The link emblem at the desktop icon size and a GC clipped by its mask.
extern MzImage* gDesktopLinkEmblem;
extern GC gDesktopLinkEmblemGC;

// The icon owning a window (any of its four), or null.
Icon* IconOfWindow(Window w);
// Finds the icon by its input window and redraws it with the highlight.
bool FindIconByWindowAndRedraw(Window w, bool highlight);
// Appends the paths (or "file://" URIs) of the selected icons; the count.
int GetSelectedIconUris(List<char>* out, bool withScheme);
// "file://" URIs of the selected icons, one per line ("\r\n" between), the
// paths percent-encoded; the old text is freed. The number of icons.
int GetSelectedIconUriText(char** text);
// Percent-encodes a path for a file URI (keeps '/' and unreserved bytes).
std::string EncodeUriPath(const char* path);
// The path a file operation acts on: with per-page desktops the folder part
// resolved, the last component kept (a link stays a link).
bool IconSourcePath(const char* path, char* out, size_t size);
