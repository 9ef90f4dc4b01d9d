// Painting the taskbar's tray window: its background, its sunken frame
// and its indicators; and the keyboard flags the layout indicator shows.
#include "shell/tray_paint.h"

#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "services/keyboard_layout.h"
#include "shell/indicator.h"
#include "shell/taskbar.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"

namespace {

constexpr size_t kMaxLayoutName = 255;

// The limit applies to the layout name before the prefix is added: "de" gives "flag-de", and the
// longest result has 260 bytes.
std::string FlagName(const char* layout) {
    std::string name(layout ? layout : "");
    if (name.size() > kMaxLayoutName) name.resize(kMaxLayoutName);
    return "flag-" + name;
}

// The index must lie below both 4 and nameCount. A missing or empty name gives null, which
// KbFlagImageSource turns into no flag.
const char* LayoutName(int index) {
    if (!gKeyboardLayout || index < 0 || index >= 4 || index >= gKeyboardLayout->nameCount)
        return nullptr;
    const char* n = gKeyboardLayout->names[index];
    return n && *n ? n : nullptr;
}

// A source without load leaves the slot empty and no icon is looked up.
MzImage* LoadFlag(const KbFlagSource& flag) {
    if (!flag.load) return nullptr;
    return LoadIconImage(flag.name.c_str(), gTimer, gTrayIconSize,
                         flag.context.empty() ? nullptr : flag.context.c_str(), false);
}

}  // namespace

// The setting "flag" with layout "de" gives "flag-de" from International, whatever kbImageCtx
// says. Other settings are icon names themselves and take kbImageCtx when it is given. Without it
// "us" or "flag-us" is looked up in International, and a name such as "keys" in no particular
// context.
KbFlagSource KbFlagImageSource(const char* setting, const char* layoutName,
                               const char* kbImageCtx) {
    KbFlagSource flag;
    if (!setting || !*setting) return flag;
    if (std::strcmp(setting, "flag") == 0) {
        if (!layoutName || !*layoutName) return flag;
        flag.load = true;
        flag.name = FlagName(layoutName);
        flag.context = "International";
        return flag;
    }
    flag.load = true;
    flag.name = setting;
    if (kbImageCtx)
        flag.context = kbImageCtx;
    else if (std::strstr(setting, "flag-") || std::strlen(setting) == 2)
        flag.context = "International";
    return flag;
}

MzImage* MakeTrayBackground(const Taskbar* t, int trayX, int trayY) {
    if (!t) return nullptr;
    if (MzImage* bar = gDecorTheme ? gDecorTheme->GetImage(DECOR_TRAY, 0) : nullptr) {
        // A theme bar of the right height is shared, so it gets one more reference for the caller
        // to release; another height needs an expanded image.
        if (bar->height == t->trayHeight) {
            ++bar->refCount;
            return bar;
        }
        return bar->GetExpandedImage(t->trayHeight, true, 0, false);
    }
    if (TaskbarImage && t->frameBackground) {
        // The picture belongs to the frame, and on a right or bottom bar the piece is taken 4
        // pixels further in: trayX 100 on a right bar reads from 104.
        ImagePoint at{trayX + (t->position == 3 ? 4 : 0), trayY + (t->position == 0 ? 4 : 0)};
        return t->frameBackground->GetOffsetImage(at);
    }
    return nullptr;
}

// The order is from back to front: the cleared background, the indicators and clock, and last the
// frame lines, which clearing the window would wipe out.
void Taskbar::DrawTray(bool reset) {
    if (!gDisplay || !tray) return;
    MzImage* trayBar = gDecorTheme ? gDecorTheme->GetImage(DECOR_TRAY, 0) : nullptr;
    {
        XErrorTrap trap;
        if (reset) {
            // With a theme bar the window keeps the background it has, as the plain colour would
            // replace the picture.
            if (!trayBar) XSetWindowBackground(gDisplay, tray, TaskbarColor.pixel);
            XClearWindow(gDisplay, tray);
        }
    }
    RedrawAllIndicators();
    DrawClock();
    UpdateKbIndicator();
    // A theme with a tray or taskbar picture gets no drawn frame.
    if (trayBar || (gDecorTheme && gDecorTheme->GetImage(DECOR_TASKBAR, 0))) return;
    const int w = trayWidth, h = trayHeight;
    XErrorTrap trap;
    XSetForeground(gDisplay, gGC, gPresetColors[kColorDarkGray].pixel);
    // Dark runs along the top and left, light along the right and bottom. In a tray of 100 x 24
    // dark goes from (98, 0) over (0, 0) to (0, 22) and light from (99, 0) over (99, 23) to (0,
    // 23), so the two never share a pixel.
    XPoint dark[3] = {{static_cast<short>(w - 2), 0}, {0, 0}, {0, static_cast<short>(h - 2)}};
    XDrawLines(gDisplay, tray, gGC, dark, 3, CoordModeOrigin);
    XSetForeground(gDisplay, gGC, gWhiteColor.pixel);
    XPoint light[3] = {{static_cast<short>(w - 1), 0},
                       {static_cast<short>(w - 1), static_cast<short>(h - 1)},
                       {0, static_cast<short>(h - 1)}};
    XDrawLines(gDisplay, tray, gGC, light, 3, CoordModeOrigin);
}

void Taskbar::LoadFlagImages() {
    // The old images are released first, so this can be called again after a change of layouts or
    // settings.
    for (MzImage*& m : flagImages) ReleaseImage(&m);
    flagImages[0] = LoadFlag(KbFlagImageSource(BaseKbImage, LayoutName(0), KbImageCtx));
    flagImages[1] = LoadFlag(KbFlagImageSource(AltKbImage, LayoutName(1), KbImageCtx));
    // Groups 2 and 3 have no setting of their own: they show flags only when one of the first two
    // groups is set to "flag".
    const bool flags = (BaseKbImage && std::strcmp(BaseKbImage, "flag") == 0) ||
                       (AltKbImage && std::strcmp(AltKbImage, "flag") == 0);
    if (!flags) return;
    for (int g = 2; g < 4; ++g)
        flagImages[g] = LoadFlag(KbFlagImageSource("flag", LayoutName(g), nullptr));
}

void Taskbar::UpdateKbIndicator() {
    Indicator* kb = FindKbIndicator();
    if (!kb) return;
    // flagImages has four slots, so a higher group is treated like one without a flag.
    if (gKeyboardLayout && gKeyboardLayout->currentGroup < 4) {
        MzImage* flag = flagImages[gKeyboardLayout->currentGroup];
        kb->SetImage(flag, false);
        if (flag) {
            kb->Draw();
            return;
        }
    }
    // The image is taken off and the tray background put back before drawing, so that the flag of
    // the previous group does not stay behind.
    kb->SetImage(nullptr, false);
    kb->UpdateBackground(trayBackground, false);
    kb->Draw();
}
