/*
 * Loads a decoration theme from its folder and carries its look over to the global frame and
 * taskbar settings. Load finds the folder, reads the descriptor into the object's fields and fills
 * the image table, cutting the title-bar button files into upper and lower halves. Apply then
 * resets the global metrics, derives new ones from the images, lets descriptor sizes override some
 * of them, and finally has ScaleImages enlarge the taskbar images to the resulting sizes. The
 * object owns its images, colours and strings, while the metrics and settings it changes are
 * shared globals, so loading alone alters none of them.
 */
#include "config/decor_theme.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/ini_file.h"
#include "config/set_variable.h"
#include "config/taskbar_base_sizes.h"
#include "config/variables.h"
#include "core/log.h"
#include "core/rect.h"
#include "widgets/colors.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "wm/frame_look.h"
#include "wm/frame_metrics.h"
#include "zorcore.h"

class DecorTheme* gDecorTheme = nullptr;
DecorThemeHooks gDecorThemeHooks;

// Rows are indexed directly by DecorPart, so both must keep the same order. A null marks a look
// without a file of its own; for the title-bar buttons Load can still fill states 3 and 4 from the
// lower half of another state's file.
const char* const gDecorImageNames[kDecorParts][kDecorStates] = {
    {"frameAL.xpm", "frameIL.xpm", nullptr, nullptr, nullptr},
    {"frameAR.xpm", "frameIR.xpm", nullptr, nullptr, nullptr},
    {"frameAT.xpm", "frameIT.xpm", nullptr, nullptr, nullptr},
    {"frameAB.xpm", "frameIB.xpm", nullptr, nullptr, nullptr},
    {"frameATL.xpm", "frameITL.xpm", nullptr, nullptr, nullptr},
    {"frameATR.xpm", "frameITR.xpm", nullptr, nullptr, nullptr},
    {"frameABL.xpm", "frameIBL.xpm", nullptr, nullptr, nullptr},
    {"frameABR.xpm", "frameIBR.xpm", nullptr, nullptr, nullptr},
    {"titleAT.xpm", "titleIT.xpm", nullptr, nullptr, nullptr},
    {"minimizeA.xpm", "minimizeI.xpm", "minimizeO.xpm", nullptr, nullptr},
    {"maximizeA.xpm", "maximizeI.xpm", "maximizeO.xpm", nullptr, nullptr},
    {"restoreA.xpm", "restoreI.xpm", "restoreO.xpm", nullptr, nullptr},
    {"closeA.xpm", "closeI.xpm", "closeO.xpm", nullptr, nullptr},
    {"menuButtonA.xpm", "menuButtonI.xpm", "menuButtonO.xpm", nullptr, nullptr},
    {"taskbar/taskbarbg.xpm", nullptr, nullptr, nullptr, nullptr},
    {"taskbar/taskbuttonactive.xpm", "taskbar/taskbuttonbg.xpm", "taskbar/taskbuttonactiveO.xpm",
     "taskbar/taskbuttonbgO.xpm", nullptr},
    {"taskbar/toolbuttonbgA.xpm", nullptr, "taskbar/toolbuttonbgO.xpm", nullptr, nullptr},
    {"taskbar/icewmbgA.xpm", "taskbar/icewmbgI.xpm", nullptr, "taskbar/icewmbgO.xpm", nullptr},
    {"taskbar/traybarbg.xpm", nullptr, nullptr, nullptr, nullptr},
};

namespace {

constexpr const char* kSection = "Zor Decor Theme";
// Sizes a descriptor may give; anything outside counts as not given.
constexpr int kMaxDecorSize = 256;

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsButtonPart(int part) { return part >= DECOR_MINIMIZE && part <= DECOR_MENU_BUTTON; }

// Text that does not start with a number gives 0, and trailing text is ignored, so "24px" gives
// 24. Values beyond the int range are clamped rather than cut off by the cast.
int ReadInteger(const char* value) {
    errno = 0;
    long v = std::strtol(value, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// A frame size from the descriptor: 0 (not given) unless 1 to 256.
int ReadSize(const char* value) {
    int v = ReadInteger(value);
    return v >= 1 && v <= kMaxDecorSize ? v : 0;
}

// Leaving out the first letter accepts both "true" and "True"; other spellings, such as "1", "yes"
// or "TRUE", count as false.
bool ReadBool(const char* value) { return std::strstr(value, "rue") != nullptr; }

std::string InDir(const char* dir, const char* file) { return std::string(dir) + "/" + file; }

// Only ever enlarges the metric, whereas Set below overwrites it. Both leave it alone for a
// missing image, so the default from ResetDecorSizes survives where a theme has no picture.
void Raise(int* metric, const MzImage* image, bool height) {
    if (!image) return;
    const int v = height ? image->height : image->width;
    if (v > *metric) *metric = v;
}

void Set(int* metric, const MzImage* image, bool height) {
    if (image) *metric = height ? image->height : image->width;
}

// Replaces a stored image by its widened copy when the target is larger.
void Expand(MzImage** image, int length, bool vertical) {
    if (!*image || length <= 0) return;
    const int current = vertical ? (*image)->height : (*image)->width;
    if (length <= current) return;
    // The old image is released only once the wider one exists; if none could be made, the table
    // keeps the old one.
    MzImage* wider = (*image)->GetExpandedImage(length, vertical, 0, true);
    if (!wider) return;
    ReleaseImage(*image);
    *image = wider;
}

}  // namespace

DecorTheme::DecorTheme(const char* themeName, bool load) {
    if (themeName) name = strdup(themeName);
    // The name is already stored, but loaded is still false, so Load does not take its same-name
    // shortcut. A failure shows only in the loaded field, which the creator has to check.
    if (load && themeName && *themeName) Load(themeName, false);
}

DecorTheme::~DecorTheme() {
    ReleaseImages();
    for (XColor*& c : colors) {
        delete c;
        c = nullptr;
    }
    // These two come from strdup and need free, while the colours above come from new.
    std::free(name);
    std::free(dir);
}

void DecorTheme::ReleaseImages() {
    for (auto& row : images)
        for (MzImage*& image : row) {
            // Nulling each slot allows repeated calls: Load releases the old set before filling
            // the table and again after a failure, and the destructor releases whatever is left.
            ReleaseImage(image);
            image = nullptr;
        }
}

// The pointer is borrowed: a later Load or ScaleImages may release the image behind it, so it
// should not be kept across those calls.
MzImage* DecorTheme::GetImage(int part, int state) const {
    if (part < 0 || part >= kDecorParts || state < 0 || state >= kDecorStates) return nullptr;
    return images[part][state];
}

// Compares pointers, not pictures, so a separately loaded image of the same file does not match.
bool DecorTheme::HasImage(const MzImage* image) const {
    if (!image) return false;
    for (const auto& row : images)
        for (const MzImage* stored : row)
            if (stored == image) return true;
    return false;
}

const XColor* DecorTheme::GetColor(int index) const {
    return index >= 0 && index < kDecorColors ? colors[index] : nullptr;
}

// A missing or unreadable descriptor is logged but does not fail the load; the images alone decide
// that. The hover setting goes out through the parameter because it matters only while Load cuts
// the images.
void DecorTheme::ReadDescriptor(bool* hoverOverInactive) {
    const std::string path = InDir(dir, "default.theme");
    if (!Exists(path)) {
        LogMessage("Can't find theme %s descriptor file %s", name, path.c_str());
        return;
    }
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (!LoadIniFile(&ini, path.c_str())) {
        LogMessage("Can't load theme %s descriptor from %s", name, path.c_str());
        return;
    }
    // A key with an empty value is treated like an absent key, so the field it would set stays as
    // it is.
    auto value = [&](const char* key) -> const char* {
        const char* v = ini.GetValue(kSection, key, nullptr);
        return v && *v ? v : nullptr;
    };
    auto color = [&](const char* key, int index) {
        const char* v = value(key);
        char colorName[50];
        if (!v || !ParseRgbColor(v, colorName, sizeof colorName)) return;
        XColor c{};
        if (GetColorByName(colorName, &c) != 0) {
            LogMessage("Can't get color by name \"%s\"", colorName);
            return;
        }
        // Replaced only after the new colour has been resolved; an unparsable or unknown one
        // leaves the slot untouched.
        delete colors[index];
        colors[index] = new XColor(c);
    };
    auto size = [&](const char* key, int* field) {
        if (const char* v = value(key)) *field = ReadSize(v);
    };
    // Unlike size above, this accepts the full int range, with no 1 to 256 limit.
    auto integer = [&](const char* key, int* field) {
        if (const char* v = value(key)) *field = ReadInteger(v);
    };
    color("ColorActiveTitleBarText", 0);
    color("ColorNormalTitleBarText", 1);
    if (const char* v = value("ShapedCorners")) shapedCorners = ReadBool(v);
    size("TitleBarHeight", &titleBarHeight);
    size("BorderSizeX", &borderSizeX);
    size("BorderSizeY", &borderSizeY);
    size("CornerSizeX", &cornerSizeX);
    size("CornerSizeY", &cornerSizeY);
    integer("TaskBarHeight", &taskBarHeight);
    integer("TaskButtonHeight", &taskButtonHeight);
    integer("TaskButtonWidth", &taskButtonWidth);
    color("ColorActiveTaskBarAppText", 2);
    color("ColorNormalTaskBarAppText", 3);
    color("ColorClockText", 4);
    // A new object starts with both flags true, and they stay so without a readable descriptor. A
    // descriptor that omits the keys turns them off, which makes ScaleImages stretch the start
    // button image.
    logoInStartButton = false;
    if (const char* v = value("LogoInStartButton")) logoInStartButton = ReadBool(v);
    titleInStartButton = false;
    if (const char* v = value("TitleInStartButton")) titleInStartButton = ReadBool(v);
    if (const char* v = value("InactiveOverInActiveOver")) *hoverOverInactive = ReadBool(v);
}

bool DecorTheme::Load(const char* themeName, bool force) {
    if (themeName && *themeName) {
        if (name && std::strcmp(name, themeName) == 0) {
            // Only a repeated name takes this shortcut. A null or empty name goes on to reload the
            // current theme, whether or not it is loaded.
            if (loaded && !force) return true;
        } else {
            std::free(name);
            name = strdup(themeName);
        }
    } else if (!name || !*name) {
        return false;
    }
    // Stays false until the last step, so each early return below leaves the theme marked as not
    // loaded.
    loaded = false;
    std::free(dir);
    dir = nullptr;

    const char* user = GetZorDir(ZOR_DIR_DECORATIONS);
    const char* roots[] = {GetZorDir(ZOR_DIR_DECOR_DATA), GetZorDir(ZOR_DIR_SYSTEM),
                           GetZorDir(ZOR_DIR_THEME)};
    std::string found;
    // The user's folder holds themes directly, while the other roots keep them under
    // "decorations". The first hit wins, since the loop tests a root only while found is empty, so
    // a user's theme hides a system theme of the same name.
    if (user && Exists(InDir(user, name))) found = InDir(user, name);
    for (const char* root : roots)
        if (found.empty() && root && Exists(std::string(root) + "/decorations/" + name))
            found = std::string(root) + "/decorations/" + name;
    if (found.empty() || found.size() >= 4096) {
        LogMessage("Can't find decorations theme %s", name);
        return false;
    }
    dir = strdup(found.c_str());

    bool hoverOverInactive = false;
    ReadDescriptor(&hoverOverInactive);

    ReleaseImages();
    // The whole button files, each loaded once and cut into its halves.
    MzImage* whole[kDecorParts][kDecorStates] = {};
    // Returns the cached image when another state has already loaded the same file: the active
    // file, for example, serves both state 0 and state 4 of a button.
    auto loadFile = [&](int part, int state) -> MzImage* {
        const char* file = gDecorImageNames[part][state];
        if (!file) return nullptr;
        if (whole[part][state]) return whole[part][state];
        const std::string path = InDir(dir, file);
        if (!Exists(path)) return nullptr;
        MzImage* image = CreateImageFromFile(path.c_str(), nullptr, -1, false);
        whole[part][state] = image;
        return image;
    };
    bool ok = true;
    for (int part = 0; part < kDecorParts && ok; ++part) {
        for (int state = 0; state < kDecorStates && ok; ++state) {
            const char* file = gDecorImageNames[part][state];
            if (!IsButtonPart(part)) {
                // Stored whole: the theme's reference is the one the load gave.
                images[part][state] = loadFile(part, state);
                // Ownership has moved to the images table; without this the release loop at the
                // end would drop the reference the theme still uses.
                whole[part][state] = nullptr;
            } else {
                // The pressed look is the lower half of the active file, and hover over inactive
                // is the lower half of the hover file if the descriptor asks for it. Otherwise
                // state 3 keeps source 3, which has no file name, and its slot stays null.
                int source = state;
                bool lower = false;
                if (!file && state == 4) {
                    source = 0;
                    lower = true;
                } else if (!file && state == 3 && hoverOverInactive) {
                    source = 2;
                    lower = true;
                }
                MzImage* image = gDecorImageNames[part][source] ? loadFile(part, source) : nullptr;
                // A file too low for two looks holds neither.
                if (image && image->height >= 2 && image->width >= 1) {
                    // A button file 40 pixels high gives half = 20: state 0 takes rows 0 to 19 and
                    // state 4 rows 20 to 39. With an odd height of 41 the half is still 20 and the
                    // last row is unused.
                    const uint32_t half = static_cast<uint32_t>(image->height / 2);
                    Rect r{0, lower ? static_cast<int32_t>(half) : 0,
                           static_cast<uint32_t>(image->width), half};
                    images[part][state] = image->GetSubImage(r, false);
                }
            }
            // Just the active and inactive looks of the frame, title and title-bar buttons are
            // mandatory. Missing hover or taskbar images leave null slots, which the code using
            // the table must expect.
            if (file && !images[part][state] && part <= DECOR_MENU_BUTTON && state <= 1) {
                LogMessage("Can't load decorations item %s", file);
                ok = false;
            }
        }
    }
    // Released only after the loops, because later states may cut from a file loaded for an
    // earlier one. It also runs when a mandatory image was missing.
    for (auto& row : whole)
        for (MzImage* image : row) ReleaseImage(image);
    if (!ok) {
        ReleaseImages();
        return false;
    }
    loaded = true;
    return true;
}

bool DecorTheme::Apply() {
    if (!loaded && !Load(nullptr, false)) return false;
    // The steps below change a metric only where the theme offers an image or size, so without
    // this reset the values of a previously applied theme would remain.
    ResetDecorSizes();

    if (MzImage* title = images[DECOR_TITLE][0]) {
        FrameTitleHeight = titleBarHeight >= 1 ? titleBarHeight : title->height;
        SetOwnedText(&TitlebarActiveImage, InDir(dir, gDecorImageNames[DECOR_TITLE][0]).c_str());
        // The frame look takes the shared title images from these settings.
        LoadFrameTitleImages();
        if (colors[0]) TitleStringActiveColor = *colors[0];
    }
    if (images[DECOR_TITLE][1]) {
        SetOwnedText(&TitlebarImage, InDir(dir, gDecorImageNames[DECOR_TITLE][1]).c_str());
        if (colors[1]) TitleStringColor = *colors[1];
    }

    // Takes the size of the first image and raises it to the largest of the others, width and
    // height separately. The maximize button also covers the restore looks: 20x20 and 22x18 give
    // 22x20. Heights are those of the cut halves, not of the files.
    auto buttonSize = [&](int* w, int* h, std::initializer_list<const MzImage*> raisers,
                          const MzImage* first) {
        Set(w, first, false);
        Set(h, first, true);
        for (const MzImage* image : raisers) {
            Raise(w, image, false);
            Raise(h, image, true);
        }
    };
    buttonSize(&gMinimizeButtonWidth, &gMinimizeButtonHeight, {images[DECOR_MINIMIZE][1]},
               images[DECOR_MINIMIZE][0]);
    buttonSize(&gMaximizeButtonWidth, &gMaximizeButtonHeight,
               {images[DECOR_MAXIMIZE][1], images[DECOR_RESTORE][0], images[DECOR_RESTORE][1]},
               images[DECOR_MAXIMIZE][0]);
    buttonSize(&gCloseButtonWidth, &gCloseButtonHeight, {images[DECOR_CLOSE][1]},
               images[DECOR_CLOSE][0]);
    buttonSize(&gMenuButtonWidth, &gMenuButtonHeight, {images[DECOR_MENU_BUTTON][1]},
               images[DECOR_MENU_BUTTON][0]);
    // The title must hold its tallest button, so this can exceed even the descriptor's
    // TitleBarHeight: 20 with a close button 24 high gives 24.
    FrameTitleHeight = std::max({FrameTitleHeight, gMinimizeButtonHeight, gMaximizeButtonHeight,
                                 gCloseButtonHeight, gMenuButtonHeight});

    auto border = [&](int* metric, int part, bool height) {
        Set(metric, images[part][0], height);
        Raise(metric, images[part][1], height);
    };
    border(&gFrameLeftWidth, DECOR_LEFT, false);
    border(&gFrameRightWidth, DECOR_RIGHT, false);
    border(&gFrameTopHeight, DECOR_TOP, true);
    border(&gFrameBottomHeight, DECOR_BOTTOM, true);
    border(&gFrameTopLeftWidth, DECOR_TOP_LEFT, false);
    border(&gFrameTopLeftHeight, DECOR_TOP_LEFT, true);
    border(&gFrameTopRightWidth, DECOR_TOP_RIGHT, false);
    border(&gFrameTopRightHeight, DECOR_TOP_RIGHT, true);
    border(&gFrameBottomLeftWidth, DECOR_BOTTOM_LEFT, false);
    border(&gFrameBottomLeftHeight, DECOR_BOTTOM_LEFT, true);
    border(&gFrameBottomRightWidth, DECOR_BOTTOM_RIGHT, false);
    border(&gFrameBottomRightHeight, DECOR_BOTTOM_RIGHT, true);

    // Descriptor sizes come after the image sizes so that they win; 0 means not given. BorderSizeX
    // sets the heights of the top and bottom edges, BorderSizeY the widths of the left and right
    // ones.
    if (borderSizeX) gFrameTopHeight = gFrameBottomHeight = borderSizeX;
    if (borderSizeY) gFrameLeftWidth = gFrameRightWidth = borderSizeY;
    if (cornerSizeX)
        gFrameTopLeftWidth = gFrameTopRightWidth = gFrameBottomLeftWidth = gFrameBottomRightWidth =
            cornerSizeX;
    if (cornerSizeY)
        gFrameTopLeftHeight = gFrameTopRightHeight = gFrameBottomLeftHeight =
            gFrameBottomRightHeight = cornerSizeY;

    // The taskbar and clock colours are taken only together with a taskbar background; without
    // that image the defaults from ResetDecorSizes stay.
    if (images[DECOR_TASKBAR][0]) {
        SetOwnedText(&TaskbarImage, InDir(dir, gDecorImageNames[DECOR_TASKBAR][0]).c_str());
        if (colors[2]) TaskbarStringActiveColor = *colors[2];
        if (colors[3]) TaskbarStringColor = *colors[3];
        if (colors[4]) ClockStringColor = *colors[4];
    }
    // Must precede ScaleImages, which stretches the task buttons to this width. A configured base
    // width of 120 becomes 160, while 157 is kept.
    if (TaskbarButtonWidth <= 156) TaskbarButtonWidth = 160;
    ScaleImages();
    return true;
}

// Expand never shrinks, so calling this again after the taskbar sizes have dropped changes
// nothing; smaller images need a fresh Load. Each pair of calls stretches the result of the first
// in the second direction.
void DecorTheme::ScaleImages() {
    Expand(&images[DECOR_TASKBAR][0], TaskbarHeight, true);
    for (int state = 0; state < kDecorStates; ++state) {
        if (!logoInStartButton && !titleInStartButton) {
            Expand(&images[DECOR_START_BUTTON][state], TaskbarButtonHeight, true);
            // Without an installed hook the width is 16, so an image already that wide is left
            // alone.
            const int width =
                gDecorThemeHooks.startButtonWidth ? gDecorThemeHooks.startButtonWidth() : 16;
            Expand(&images[DECOR_START_BUTTON][state], width, false);
        }
        Expand(&images[DECOR_TASK_BUTTON][state], TaskbarButtonHeight, true);
        Expand(&images[DECOR_TASK_BUTTON][state], TaskbarButtonWidth, false);
        Expand(&images[DECOR_TOOL_BUTTON][state], TaskbarButtonHeight, true);
        // The height is used for both directions, which makes a smaller tool button image square.
        Expand(&images[DECOR_TOOL_BUTTON][state], TaskbarButtonHeight, false);
    }
    if (gDecorThemeHooks.updateTraySpacing) gDecorThemeHooks.updateTraySpacing();
}

void ResetDecorSizes() {
    gMinimizeButtonWidth = gMaximizeButtonWidth = gCloseButtonWidth = 16;
    gMinimizeButtonHeight = gMaximizeButtonHeight = gCloseButtonHeight = 14;
    gMenuButtonWidth = gMenuButtonHeight = 16;
    gTitleBarHeight = 22;
    gFrameLeftWidth = gFrameRightWidth = gFrameTopHeight = gFrameBottomHeight = 2;
    gFrameTopLeftWidth = gFrameTopLeftHeight = gFrameTopRightWidth = gFrameTopRightHeight = 18;
    gFrameBottomLeftWidth = gFrameBottomLeftHeight = gFrameBottomRightWidth =
        gFrameBottomRightHeight = 18;
    SetOwnedText(&TitlebarImage, nullptr);
    SetOwnedText(&TitlebarActiveImage, nullptr);
    SetOwnedText(&TaskbarImage, nullptr);
    FrameTitleHeight = 22;
    FrameBorderWidth = 1;
    TitleStringColor = gPresetColors[kColorGray];
    TitleStringActiveColor = gWhiteColor;
    TaskbarStringColor = ButtonStringActiveColor;
    TaskbarStringActiveColor = ButtonStringColor;
    ClockStringColor = ButtonStringColor;
    // The base sizes win when positive; 49, 45 and 160 are the fallbacks. Starting from the base
    // values, not the current ones, keeps repeated resets from accumulating changes.
    TaskbarHeight = gBaseTaskbarHeight > 0 ? gBaseTaskbarHeight : 49;
    TaskbarButtonHeight = gBaseTaskbarButtonHeight > 0 ? gBaseTaskbarButtonHeight : 45;
    TaskbarButtonWidth = gBaseTaskbarButtonWidth > 0 ? gBaseTaskbarButtonWidth : 160;
}

bool ParseRgbColor(const char* value, char* out, size_t size) {
    if (!value || !*value || !out || size == 0) return false;
    if (value[0] == '#') {
        // strncpy does not terminate a text that fills the buffer, hence the explicit zero; longer
        // values are cut to size - 1 characters.
        std::strncpy(out, value, size - 1);
        out[size - 1] = '\0';
        return true;
    }
    out[0] = '\0';
    std::string v = value;
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // "rgb:1A/2B/FF" is 12 characters with its pairs at 4, 7 and 10, giving "#1A2BFF". That needs
    // 8 bytes with the terminator, hence the size test. Anything else, such as a plain colour
    // name, is copied as it stands.
    if (v.rfind("rgb:", 0) == 0 && v.size() == 12 && size >= 8) {
        const std::string hex = "#" + v.substr(4, 2) + v.substr(7, 2) + v.substr(10, 2);
        std::memcpy(out, hex.c_str(), hex.size() + 1);
        return true;
    }
    std::strncpy(out, v.c_str(), size - 1);
    out[size - 1] = '\0';
    return true;
}

// The caller owns the result and has to store it, as gDecorTheme is not set here. The result of
// Apply can be ignored, because it fails only for a theme that is not loaded and cannot be.
class DecorTheme* LoadDecorThemeAtStart(const char* themeName) {
    auto* theme = new class DecorTheme(themeName, true);
    if (!theme->loaded) {
        delete theme;
        return nullptr;
    }
    theme->Apply();
    return theme;
}

void FreeDecorTheme() {
    // Deleting null is harmless, so this also works when no theme was loaded; nulling the pointer
    // makes a second call harmless too.
    delete gDecorTheme;
    gDecorTheme = nullptr;
}
