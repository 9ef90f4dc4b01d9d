// The window switcher (Alt+Tab): a popup that lists every managed window as
// a grid of thumbnails, a grid of icons with the selected title in a label
// strip, or a vertical list of titles. While the trigger modifier is held
// the trigger key and the arrows move the selection; releasing it activates
// the selected window. In pointer mode an entry can be clicked, or thrown
// out of the switcher to close its window.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/rect.h"

class FrameButton3;
class Lumo;
class MzImage;

// What SwitcherImage asks for behind the switcher.
enum SwitcherLook {
    kLookPlain,        // SwitcherColor
    kLookWallpaper,    // the desktop wallpaper under the switcher
    kLookTransparent,  // the screen under the switcher tinted with SwitcherColor
    kLookImage,        // an image file or icon name
};
// The look of a SwitcherImage value; for the transparent look *opacity is
// the share of the screen in percent (60 unless a number follows the word).
SwitcherLook ParseSwitcherImage(const char* value, int* opacity);

class Switcher {
public:
    Switcher();
    ~Switcher();
    Switcher(const Switcher&) = delete;
    Switcher& operator=(const Switcher&) = delete;

    Window window = 0;
    int32_t entryCount = 0;
    std::vector<Window> entryWindows;
    std::vector<Lumo*> entryLumos;  // the windows in switcher order
    bool scrolled = false;
    std::vector<int32_t> entryOffsets;
    std::vector<Picture> entryPictures;
    std::vector<Rect> entryRects;  // each entry window's place in the switcher
    // The shared close button of the thumbnail grid; none with OneClickRun.
    FrameButton3* closeButton = nullptr;
    Window labelWindow = 0;
    Rect rect;
    bool forward = true;
    // The picture behind the entries (one reference), null for the colour.
    MzImage* background = nullptr;
    int32_t switcherWidth = 440;
    int32_t labelWidth = 420;
    int32_t labelHeight = 30;
    int32_t labelTop = 10;
    int32_t labelLeft = 10;
    int32_t itemSize = 50;
    int32_t gridTop = 10;
    int32_t gridLeft = 10;
    int32_t itemsPerRow = 8;
    bool created = false;
    bool atPointer = false;
    bool fallback = false;

    // The selection: an index into entryLumos, and the window marked
    // (outlined, fully opaque) last.
    int32_t selected = 0;
    Lumo* marked = nullptr;

    enum Mode { kList, kThumbnails, kIcons };
    Mode GetMode() const;
    // Whether the thumbnail grid has room for every managed window.
    bool AllWindowsFit() const;

    void CreateWindows(bool atPointer);
    void DestroyWindows();
    void Run(uint32_t keycode, uint32_t modifiers, bool atPointer);

    // Order and selection: the mapped windows, then the minimised ones,
    // each most recently focused first.
    int FirstIndex() const;
    int Step(int index, bool forwardStep) const;
    // Moves the selection to index: redraws both entries, the label, the
    // preview, the outline and the opacities.
    void Select(int index);

    // Drawing (shell/switcher_draw.cpp).
    void DrawFrame();
    void DrawLabel(Lumo* lumo);
    void DrawEntry(int index, Lumo* lumo, bool isSelected);
    void DrawAll(int index);
    void DrawOutline(Lumo* lumo);
    void ShowPreview(Lumo* lumo, bool show);
    // Binds the close button to the entry's window and shows it at the
    // entry's top-right corner (thumbnail grid only).
    void PlaceCloseButton(int index, Lumo* lumo);
    void HideCloseButton();

    // The background SwitcherImage asks for at the switcher's place
    // (shell/switcher_background.cpp); the colour when it cannot be made.
    void SetSwitcherBackground();

    // The entry of an entry window, -1 for none.
    int EntryOf(Window w) const;

private:
    GC gc_ = nullptr;
    GC xorGc_ = nullptr;
    Lumo* outlined_ = nullptr;
    Lumo* previewed_ = nullptr;
    // The image file of the image look: the value it was loaded for, and
    // whether loading it failed (tried once per value).
    std::string imageName_;
    bool imageFailed_ = false;
    MzImage* fileImage_ = nullptr;
    MzImage* TransparentBackground(int opacity) const;
    MzImage* FileBackground();
};

extern Switcher* gSwitcher;

// Creates the empty switcher timer queue (gSwitcherTimer).
void CreateSwitcherTimerQueue();

// Alt+Tab: one window is activated at once; with more the screen is dimmed
// and the switcher runs until a choice; afterwards every window that
// vanished meanwhile is unmanaged.
void SwitchTask(Switcher* switcher, bool forward, uint32_t keycode, uint32_t modifiers,
                bool atPointer);

// The executor's entry: builds the switcher (anew when the thumbnail grid
// no longer fits) and runs it; the keyboard switch deletes it afterwards,
// the pointer mode keeps it.
void RunSwitcherFunction(bool forward, uint32_t keycode, uint32_t modifiers, bool atPointer);

// Every managed window: the mapped ones, then the minimised ones, each most
// recently focused first.
std::vector<Lumo*> SwitcherOrder();

// The y of the scrolled list for each selected entry: the entry is centred
// on a screen of height screenHeight once it is past the middle.
std::vector<int32_t> ScrolledListOffsets(int count, int screenHeight);

// The wallpaper changed: the switcher, when there is one and shows the
// wallpaper, takes its background anew.
void RefreshSwitcherBackground();
