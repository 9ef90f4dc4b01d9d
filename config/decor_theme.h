// Decoration themes: a folder of images and the descriptor "default.theme"
// that give the look of the frames (borders, corners, title bar, title-bar
// buttons) and of the taskbar. The one loaded theme is gDecorTheme.
#pragma once
#include <X11/Xlib.h>

#include <cstddef>

class MzImage;

// Parts (first index of the image table).
enum DecorPart {
    DECOR_LEFT = 0,
    DECOR_RIGHT = 1,
    DECOR_TOP = 2,
    DECOR_BOTTOM = 3,
    DECOR_TOP_LEFT = 4,
    DECOR_TOP_RIGHT = 5,
    DECOR_BOTTOM_LEFT = 6,
    DECOR_BOTTOM_RIGHT = 7,
    DECOR_TITLE = 8,
    DECOR_MINIMIZE = 9,
    DECOR_MAXIMIZE = 10,
    DECOR_RESTORE = 11,
    DECOR_CLOSE = 12,
    DECOR_MENU_BUTTON = 13,
    DECOR_TASKBAR = 14,
    DECOR_TASK_BUTTON = 15,
    DECOR_TOOL_BUTTON = 16,
    DECOR_START_BUTTON = 17,
    DECOR_TRAY = 18,
};
constexpr int kDecorParts = 19;
// States: 0 active, 1 inactive, 2 hover, 3 hover over an inactive item,
// 4 pressed.
constexpr int kDecorStates = 5;
constexpr int kDecorColors = 5;

// Image file of each part and state, relative to the theme folder; null
// where the theme has none.
extern const char* const gDecorImageNames[kDecorParts][kDecorStates];

class DecorTheme {
public:
    DecorTheme(const char* themeName, bool load);
    ~DecorTheme();
    DecorTheme(const DecorTheme&) = delete;
    DecorTheme& operator=(const DecorTheme&) = delete;

    char* name = nullptr;
    char* dir = nullptr;
    bool loaded = false;
    MzImage* images[kDecorParts][kDecorStates] = {};
    // 0 active title, 1 inactive title, 2 active task, 3 inactive task,
    // 4 clock text.
    XColor* colors[kDecorColors] = {};
    bool shapedCorners = true;
    int titleBarHeight = 0;
    int borderSizeX = 0;
    int borderSizeY = 0;
    int cornerSizeX = 0;
    int cornerSizeY = 0;
    int taskBarHeight = 0;
    int taskButtonHeight = 0;
    int taskButtonWidth = 0;
    bool logoInStartButton = true;
    bool titleInStartButton = true;

    // Loads the theme of that name (the current one for null or empty);
    // the same name again does nothing unless forced.
    bool Load(const char* themeName, bool force);
    // Applies the sizes, images and colours to the frame metrics and
    // settings; loads first when needed.
    bool Apply();
    // Widens the taskbar images to the taskbar sizes.
    void ScaleImages();
    // The stored image (no reference taken) or null.
    MzImage* GetImage(int part, int state) const;
    bool HasImage(const MzImage* image) const;
    const XColor* GetColor(int index) const;

private:
    void ReleaseImages();
    void ReadDescriptor(bool* hoverOverInactive);
};

extern class DecorTheme* gDecorTheme;

// The shell's sizes that follow the theme's images: the start button's
// width, which its image is widened to, and the tray's spacing. The shell
// installs them.
struct DecorThemeHooks {
    int (*startButtonWidth)() = nullptr;
    void (*updateTraySpacing)() = nullptr;
};
extern DecorThemeHooks gDecorThemeHooks;

// Restores the frame metrics and settings that a theme overrides.
void ResetDecorSizes();
// Turns a descriptor colour value into a colour name (#RRGGBB for
// rgb:RR/GG/BB, quotes dropped); false for an empty value.
bool ParseRgbColor(const char* value, char* out, size_t size);
// The theme at start-up: built and loaded; applied and returned when it
// loaded, else deleted (null).
class DecorTheme* LoadDecorThemeAtStart(const char* themeName);
// Deletes gDecorTheme (exit path).
void FreeDecorTheme();
