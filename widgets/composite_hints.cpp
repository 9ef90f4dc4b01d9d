#include "widgets/composite_hints.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

#include "config/taskbar_base_sizes.h"
#include "config/variables.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_errors.h"
#include "zorcore.h"

Visual* gArgbVisual = nullptr;
Colormap gArgbColormap = 0;

bool CheckCompositeExtensions() {
    int op = 0, ev = 0, err = 0;
    if (!XQueryExtension(gDisplay, "RENDER", &op, &ev, &err)) {
        LogMessage("No render extension");
        return false;
    }
    gEvent.renderEventBase = ev;
    gRenderErrorBase = err;
    if (!XQueryExtension(gDisplay, "Composite", &op, &ev, &err)) {
        LogMessage("No composite extension");
        return false;
    }
    gEvent.compositeEventBase = ev;
    int major = 0, minor = 2;
    XCompositeQueryVersion(gDisplay, &major, &minor);
    if (!XDamageQueryExtension(gDisplay, &ev, &err)) {
        LogMessage("No damage extension");
        return false;
    }
    gEvent.damageEventBase = ev;
    gDamageErrorBase = err;
    if (!XFixesQueryExtension(gDisplay, &ev, &err)) {
        LogMessage("No XFixes extension");
        return false;
    }
    gEvent.xfixesEventBase = ev;
    gXFixesErrorBase = err;
    return true;
}

bool FindArgbVisual() {
    XVisualInfo want{};
    want.screen = gScreen;
    want.depth = 32;
    want.c_class = TrueColor;
    int count = 0;
    XVisualInfo* infos = XGetVisualInfo(
        gDisplay, VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &count);
    if (!infos) return false;
    for (int i = 0; i < count && !gArgbVisual; ++i) {
        XRenderPictFormat* format = XRenderFindVisualFormat(gDisplay, infos[i].visual);
        if (format && format->type == PictTypeDirect && format->direct.alphaMask)
            gArgbVisual = infos[i].visual;
    }
    XFree(infos);
    if (!gArgbVisual) return false;
    gArgbColormap = XCreateColormap(gDisplay, gRoot, gArgbVisual, AllocNone);
    return true;
}

int NormalizeIconSize(int size, const char* name) {
    int standard;
    if (size <= 21)
        standard = 16;
    else if (size <= 31)
        standard = 22;
    else if (size <= 47)
        standard = 32;
    else if (size <= 63)
        standard = 48;
    else if (size <= 95)
        standard = 64;
    else if (size <= 127)
        standard = 96;
    else if (size <= 191)
        standard = 128;
    else if (size <= 255)
        standard = 192;
    else
        standard = 256;
    if (standard != size)
        LogMessage("Icon size %s=%d is non standard => was set with standard value %d",
                   name ? name : "", size, standard);
    return standard;
}

int DefaultsDpi(double dpiX, double dpiY, double tolerance) {
    int d = 96;
    if (static_cast<int>(dpiX) > 0)
        d = static_cast<int>(dpiX);
    else if (static_cast<int>(dpiY) > 0)
        d = static_cast<int>(dpiY);
    if (96 + tolerance >= d) d = 96;
    return d;
}

// A negative setting takes its default; one below 1 then its fallback.
static void Derive(int& setting, int byDefault, int fallback) {
    if (setting < 0) setting = byDefault;
    if (setting < 1) setting = fallback;
}

void SetDpiDefaults(double tolerance) {
    const int d = DefaultsDpi(gDpiX, gDpiY, tolerance);
    const int s = ZorIconTheme::GetIconSizeForDPI(d, 0);
    const int desktop = ZorIconTheme::GetIconSizeForDPI(d, 1);
    Derive(ChoiceDialogItemMargin, s / 3, 0);
    Derive(MenuVerticalMargin, s / 10, 3);
    Derive(DndDragThreshold, s, 15);
    Derive(DoubleClickDistance, s, 15);
    Derive(TrayIconSize, s, IconSize);
    Derive(MenuIconSize, ZorIconTheme::GetIconSizeForDPI(d, -2), IconSizeSmall);
    Derive(DesktopIconSize, desktop, 48);
    Derive(IconVerticalSpacing, desktop, 48);
    Derive(IconHorizontalSpacing, desktop, 48);
    Derive(TaskbarHeight, s + 17, 49);
    Derive(TaskbarButtonHeight, s + 13, 45);
    gBaseTaskbarHeight = TaskbarHeight;
    gBaseTaskbarButtonHeight = TaskbarButtonHeight;
}
