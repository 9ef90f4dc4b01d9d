/*
 * Checks what the server offers for compositing, derives size settings from the screen resolution,
 * and exchanges hints with a compositing manager through window properties and its selection.
 * CheckCompositeExtensions has to run before the first IsCompositeManagerRunning, which uses the
 * XFixes event base to decide whether its answer can be kept. SetDpiDefaults turns the resolution
 * into icon sizes and fills the unset settings from them. SetCompositeHints writes properties,
 * while the selection functions read the text properties of the selection's owner.
 */
#include "widgets/composite_hints.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>
#include <cstdio>
#include <cstring>

#include "config/taskbar_base_sizes.h"
#include "config/variables.h"
#include "core/event.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "core/x_errors.h"
#include "wm/atoms.h"
#include "zorcore.h"

Visual* gArgbVisual = nullptr;
Colormap gArgbColormap = 0;

bool CheckCompositeExtensions() {
    int op = 0, ev = 0, err = 0;
    // Each event base is stored as soon as its extension is found, so after a false return those
    // found earlier are already set.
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
    // A client has to announce the Composite version it uses before its other requests. Version
    // 0.2 is the first that can name a window's pixmap.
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
        // A depth of 32 alone does not promise transparency, so the visual must also have a direct
        // picture format with a non-zero alpha mask. The first such visual is taken.
        if (format && format->type == PictTypeDirect && format->direct.alphaMask)
            gArgbVisual = infos[i].visual;
    }
    XFree(infos);
    if (!gArgbVisual) return false;
    // A window whose visual differs from its parent's needs a colormap of that visual, or the
    // server refuses to create it. TrueColor colormaps allow only AllocNone.
    gArgbColormap = XCreateColormap(gDisplay, gRoot, gArgbVisual, AllocNone);
    return true;
}

int NormalizeIconSize(int size, const char* name) {
    int standard;
    // Sizes round down to the nearest standard one, so 31 becomes 22 and 255 becomes 192. Anything
    // below 16, negative values included, becomes 16.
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
    // With a tolerance of 10, 106 counts as 96 and 107 stays 107. Resolutions below 96, such as
    // 72, are raised to 96.
    if (96 + tolerance >= d) d = 96;
    return d;
}

// A negative setting takes its default; one below 1 then its fallback.
static void Derive(int& setting, int byDefault, int fallback) {
    // The two tests run in this order so that a derived default below 1 gets the fallback as well.
    // A setting of 0 skips the default: a MenuVerticalMargin of 0 becomes 3.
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
    // An icon size of 32 gives 49 and 45, the same as the two fallbacks.
    Derive(TaskbarHeight, s + 17, 49);
    Derive(TaskbarButtonHeight, s + 13, 45);
    // Copied last, because the base sizes must hold the derived values and not the -1 of an unset
    // setting.
    gBaseTaskbarHeight = TaskbarHeight;
    gBaseTaskbarButtonHeight = TaskbarButtonHeight;
}

void SetCompositeHints(Window w, Atom type, long shadow, unsigned long opacity, long fadeShow,
                       long fadeHide) {
    if (!gDisplay || !w) return;
    XErrorTrap trap;
    auto put = [&](Atom a, Atom t, unsigned long v) {
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, so the
        // value is passed as an unsigned long and not as a 32-bit integer.
        XChangeProperty(gDisplay, w, a, t, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&v), 1);
    };
    if (type) put(XA_NET_WM_WINDOW_TYPE, XA_ATOM, type);
    put(XA_KDE_WM_WINDOW_SHADOW, XA_CARDINAL, static_cast<unsigned long>(shadow));
    put(XA_NET_WM_WINDOW_OPACITY, XA_CARDINAL, opacity & 0xFFFFFFFFul);
    put(XA_ZOR_WM_FADE_SHOW, XA_CARDINAL, static_cast<unsigned long>(fadeShow));
    put(XA_ZOR_WM_FADE_HIDE, XA_CARDINAL, static_cast<unsigned long>(fadeHide));
}

namespace {
// 1 when a text of the property holds needle, 0 when not, -1 when the
// owner has no such property (or it does not convert).
int TextPropertyContains(Display* d, Window owner, Atom property, const char* needle, bool utf8) {
    XTextProperty tp{};
    // An atom of 0 is turned away before the request, which the server would answer with an error.
    if (!property || !XGetTextProperty(d, owner, &tp, property) || !tp.value) return -1;
    char** list = nullptr;
    int count = 0;
    int rc = -1;
    if (utf8) rc = Xutf8TextPropertyToTextList(d, &tp, &list, &count);
    // A positive result counts characters that could not be converted and still comes with a
    // usable list; only negative ones are failures. With utf8 false, rc is still -1 and the locale
    // conversion runs directly.
    if (rc < Success || !list) {
        list = nullptr;
        count = 0;
        rc = XmbTextPropertyToTextList(d, &tp, &list, &count);
    }
    XFree(tp.value);
    if (rc < Success || !list) return -1;
    int found = 0;
    for (int i = 0; i < count; ++i)
        if (list[i] && std::strstr(list[i], needle)) found = 1;
    XFreeStringList(list);
    return found;
}

Atom gCompositeManagerSelection = 0;
int gCompositeManagerAnswer = -1;  // -1 not asked yet
}  // namespace

int SelectionOwnerTextContains(Display* d, Atom selection, Atom first, Atom second,
                               const char* needle, bool utf8) {
    if (!d || !selection || !needle) return 0;
    Window owner = XGetSelectionOwner(d, selection);
    if (!owner) return -1;
    // The owner may close its window between the query above and the property reads, so the trap
    // covers both reads.
    XErrorTrap trap;
    // A missing first property (-1) and one without the text (0) both lead to the second. From
    // here on the result is 1 or 0, which keeps -1 for a selection without an owner.
    if (TextPropertyContains(d, owner, first, needle, utf8) == 1) return 1;
    return TextPropertyContains(d, owner, second, needle, utf8) == 1 ? 1 : 0;
}

void ForgetCompositeManagerAnswer() { gCompositeManagerAnswer = -1; }

bool IsCompositeManagerRunning(Display* d, int screen, Atom property, const char* name) {
    if (!d) return false;
    char selName[32];
    std::snprintf(selName, sizeof selName, "_NET_WM_CM_S%d", screen);
    if (screen != 0) {
        // Other screens are asked afresh on each call, with nothing kept.
        Atom sel = XInternAtom(d, selName, False);
        return SelectionOwnerTextContains(d, sel, XA_WM_NAME, property, name, true) == 1;
    }
    // The atom is interned and the notification selected just once, on the first call for screen
    // 0.
    if (!gCompositeManagerSelection) {
        gCompositeManagerSelection = XInternAtom(d, selName, False);
        // A new owner (or none) tells us to ask again.
        if (gEvent.xfixesEventBase > 0)
            XFixesSelectSelectionInput(d, DefaultRootWindow(d), gCompositeManagerSelection,
                                       XFixesSetSelectionOwnerNotifyMask |
                                           XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
    }
    // Without XFixes events nothing would report a new owner, so the question is repeated on each
    // call. The comparison with 1 stores a missing owner as 0, which keeps that answer too and
    // leaves -1 to mean not asked.
    if (gCompositeManagerAnswer < 0 || gEvent.xfixesEventBase <= 0)
        gCompositeManagerAnswer = SelectionOwnerTextContains(d, gCompositeManagerSelection,
                                                             XA_WM_NAME, property, name, true) == 1;
    return gCompositeManagerAnswer == 1;
}
