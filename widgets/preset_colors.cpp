/*
 * Fills the preset colour table, seeds the colour settings from it and manages three graphics
 * contexts that drawing code shares through globals. The colours have to come first, because
 * CreateGCs reads the dark gray pixel from the table. Both steps need an open display and do
 * nothing without one.
 */
#include "widgets/preset_colors.h"

#include <initializer_list>

#include "config/variables.h"
#include "core/globals.h"
#include "widgets/colors.h"
#include "widgets/pixmap_ops.h"

XColor gPresetColors[kPresetColorCount] = {};
XColor gBlackColor = {};
XColor gWhiteColor = {};
GC gGC = nullptr;
GC gXorGC = nullptr;
GC gDashGC = nullptr;

void AllocNamedColors() {
    if (!gDisplay) return;
    // Black needs only its pixel, as the cleared struct already has zero red, green and blue;
    // white has to set its components to 65535 to match its pixel.
    gBlackColor = XColor{};
    gBlackColor.pixel = BlackPixel(gDisplay, gScreen);
    gWhiteColor = XColor{};
    gWhiteColor.pixel = WhitePixel(gDisplay, gScreen);
    gWhiteColor.red = gWhiteColor.green = gWhiteColor.blue = 65535;
    XColor* p = gPresetColors;
    AllocColorRGB(49344, 49344, 49344, &p[kColorGray], &gWhiteColor, "gray");
    AllocColorRGB(24672, 24672, 24672, &p[kColorDarkGray], &gBlackColor, "dark gray");
    // Blue is filled before light blue and royal blue, since both of those calls are handed its
    // entry.
    AllocColorRGB(0, 0, 32896, &p[kColorBlue], &gBlackColor, "blue");
    AllocColorRGB(42662, 51914, 61680, &p[kColorLightBlue], &p[kColorBlue], "light blue");
    AllocColorRGB(14906, 28270, 42405, &p[kColorRoyalBlue], &p[kColorBlue], "royal blue");
    AllocColorRGB(62965, 56283, 38293, &p[kColorYellow], &gWhiteColor, "yellow");
    AllocColorRGB(65535, 65535, 57825, &p[kColorLightYellow], &gWhiteColor, "lightYellow");
    // A nonzero result from the lookup by name leads to allocation by components instead.
    if (GetColorByName("red", &p[kColorRed]) != 0)
        AllocColorRGB(65535, 0, 0, &p[kColorRed], &gBlackColor, "red");

    // These are struct copies, so changing a setting later leaves the preset as it was.
    for (XColor* c :
         {&ButtonColor, &ButtonActiveColor, &DialogColor, &FrameColor, &FrameActiveColor,
          &MenuColor, &MenuColor2, &PagerColor, &PagerColor2, &SwitcherColor, &TaskbarColor,
          &TitleStringColor, &TitlebarColor2, &MACLevelColor0})
        *c = p[kColorGray];
    for (XColor* c : {&TitlebarColor, &PagerActiveColor}) *c = p[kColorDarkGray];
    for (XColor* c : {&ButtonStringColor, &ButtonStringActiveColor, &ClockStringColor,
                      &DialogStringColor, &IconForeColor, &MACLevelStringColor, &MenuStringColor,
                      &MiniatureColor, &StartMenuLogoColor, &SwitcherStringColor,
                      &TaskbarStringColor, &TaskbarStringActiveColor, &TooltipStringColor})
        *c = gBlackColor;
    for (XColor* c : {&CursorColor, &IconBackColor, &IconStringColor, &IconStringActiveColor,
                      &MenuStringActiveColor, &MiniatureActiveColor, &SwitcherStringActiveColor,
                      &TitleStringActiveColor})
        *c = gWhiteColor;
    for (XColor* c :
         {&DesktopActiveColor, &MenuActiveColor, &SwitcherActiveColor, &TitlebarActiveColor})
        *c = p[kColorBlue];
    TitlebarActiveColor2 = p[kColorLightBlue];
    DesktopColor = DesktopColor2 = p[kColorRoyalBlue];
    MACLevelColor1 = p[kColorYellow];
    TooltipColor = p[kColorLightYellow];
    for (XColor* c : {&MACLevelColor2, &MACLevelColor3, &MACLevelColor4, &MACLevelColor5,
                      &MACLevelColor6, &MACLevelColor7})
        *c = p[kColorRed];
}

void CreateGCs() {
    // gGC stands for all three contexts: once it is set, a second call returns without making or
    // leaking any.
    if (!gDisplay || gGC) return;
    gGC = CreateCopyGC(gRoot);
    XGCValues v{};
    // GXinvert flips the bits already there, so drawing the same line a second time restores the
    // picture.
    v.function = GXinvert;
    v.foreground = gPresetColors[kColorDarkGray].pixel;
    v.line_width = 1;
    v.line_style = LineOnOffDash;
    // Without IncludeInferiors, drawing on the root would be clipped by the windows on top of it.
    v.subwindow_mode = IncludeInferiors;
    v.graphics_exposures = False;
    gXorGC = XCreateGC(gDisplay, gRoot,
                       GCFunction | GCForeground | GCLineWidth | GCLineStyle | GCSubwindowMode |
                           GCGraphicsExposures,
                       &v);
    // One pixel on, one off; LineOnOffDash leaves the gaps untouched.
    static const char kDashes[] = {1, 1};
    XSetDashes(gDisplay, gXorGC, 0, kDashes, 2);
    gDashGC = CreateCopyGC(gRoot);
    XSetDashes(gDisplay, gDashGC, 0, kDashes, 2);
    XSetLineAttributes(gDisplay, gDashGC, 1, LineOnOffDash, CapButt, JoinMiter);
}

void FreeGCs() {
    if (!gDisplay) return;
    // Each handle is nulled after freeing, so a repeated call is harmless and CreateGCs can run
    // again.
    for (GC* gc : {&gGC, &gXorGC, &gDashGC}) {
        if (*gc) XFreeGC(gDisplay, *gc);
        *gc = nullptr;
    }
}
