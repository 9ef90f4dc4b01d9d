// What the page area shows behind the miniatures: the configured image, the
// desktop wallpaper in every cell of the maximised pager, the taskbar's
// background for the embedded pager, a vertical gradient, or PagerColor.
#include "shell/pager_background.h"

#include <X11/Xlib.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/pager.h"
#include "shell/taskbar.h"
#include "widgets/colors.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "wm/desktop.h"
#include "wm/gradient.h"

PagerWallpaperHook gPagerWallpaperHook = nullptr;

namespace {

bool Set(const char* s) { return s && *s; }

}  // namespace

// The sources are tried in a fixed order and the first that applies ends the search, even if it
// yields no picture. PagerImage therefore hides the wallpaper, the taskbar's background and the
// gradient.
void Pager::ChooseBackground() {
    if (!gDisplay || !pageAreaWindow) return;
    XErrorTrap trap;
    if (Set(PagerImage)) {
        // An image that cannot be loaded leaves PagerColor; nothing else is
        // tried.
        MzImage* image = LoadIconImage(PagerImage, gTimer, -1, nullptr, false);
        if (!image) return;
        // An image object can come back without a pixmap; it is released here, and the existing
        // background is not given up until a usable one is in hand.
        if (!image->pixmap) {
            ReleaseImage(image);
            return;
        }
        ReleaseImage(background);
        background = image;
        background->SetBackground(pageAreaWindow);
        return;
    }
    if (maximized && gDesktop.wallpaper) {
        if (gPagerWallpaperHook && gPagerWallpaperHook(this)) return;
        SetBackgroundImage(gDesktop.wallpaper, true);
        if (background) {
            ReleaseImage(currentPageImage);
            // A duplicate gives currentPageImage its own image to release, as Destroy releases
            // both members.
            currentPageImage = background->Duplicate();
        }
        return;
    }
    if (EmbeddedPager && gTaskbar && gTaskbar->innerBackground) {
        SetBackgroundImage(gTaskbar->innerBackground, false);
        return;
    }
    if (!SameColor(PagerColor, PagerColor2)) {
        int steps = 20;
        GradientPattern* pattern = CreateGradientPattern(PagerColor2, PagerColor, steps);
        int w = 0, h = 0;
        const int length = static_cast<int>(geometry.height > 0 ? geometry.height : 1);
        Pixmap p = CreateGradientPixmap(pattern, length, gRoot, false, &w, &h);
        delete pattern;
        if (p) {
            // Freeing the old pixmap while the window still uses it is allowed in X: the server
            // keeps its contents until the last reference has gone.
            if (gradientPixmap) XFreePixmap(gDisplay, gradientPixmap);
            gradientPixmap = p;
            XSetWindowBackgroundPixmap(gDisplay, pageAreaWindow, gradientPixmap);
        }
        return;
    }
    XSetWindowBackground(gDisplay, pageAreaWindow, PagerColor.pixel);
}

void Pager::SetBackgroundImage(MzImage* image, bool perPage) {
    if (!image || !gDisplay || !pageAreaWindow) return;
    ReleaseImage(background);
    background = nullptr;
    // X repeats a background from the window's origin, so a picture of one cell's size fills each
    // page. A 400 x 300 area with 2 x 2 pages takes a picture of 200 x 150.
    const ImageSize size =
        perPage ? ImageSize{pageWidth, pageHeight}
                : ImageSize{static_cast<int>(geometry.width), static_cast<int>(geometry.height)};
    background = image->GetScaledImage(size, false);
    XErrorTrap trap;
    if (background)
        background->SetBackground(pageAreaWindow);
    else
        XSetWindowBackground(gDisplay, pageAreaWindow, PagerColor.pixel);
    // Setting a window background does not repaint what is on the screen, so the window is cleared
    // to show it.
    XClearWindow(gDisplay, pageAreaWindow);
}

// Starts again from the wallpaper, without trying PagerImage or the gradient. Both members are
// nulled first, so a failure further down leaves no pointer to a released image.
void Pager::CreateBackground() {
    ReleaseImage(background);
    ReleaseImage(currentPageImage);
    background = currentPageImage = nullptr;
    if (!gDisplay || !pageAreaWindow) return;
    XErrorTrap trap;
    // Cells without any wallpaper show PagerColor.
    XSetWindowBackground(gDisplay, pageAreaWindow, PagerColor.pixel);
    if (gPagerWallpaperHook && gPagerWallpaperHook(this)) return;
    if (gDesktop.wallpaper) {
        SetBackgroundImage(gDesktop.wallpaper, true);
        if (background) currentPageImage = background->Duplicate();
    }
}
