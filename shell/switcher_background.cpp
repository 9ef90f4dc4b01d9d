// The switcher's background by SwitcherImage: the plain SwitcherColor, the
// desktop wallpaper continued under the switcher, the screen under it
// tinted with SwitcherColor, or an image file. Whatever cannot be made
// leaves the plain colour.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/switcher.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/pixmap_ops.h"
#include "widgets/screen_dim.h"
#include "wm/desktop.h"

namespace {

constexpr int kDefaultOpacity = 60;
// Below this side the tint is not worth a screen read.
constexpr uint32_t kMinTintSide = 11;
// Visuals with fewer bits per pixel get no tint.
constexpr int kMinTintDepth = 17;

}  // namespace

SwitcherLook ParseSwitcherImage(const char* value, int* opacity) {
    if (opacity) *opacity = kDefaultOpacity;
    if (!value || !*value) return kLookPlain;
    if (std::strcmp(value, "Wallpaper") == 0) return kLookWallpaper;
    if (const char* word = std::strstr(value, "Transparent")) {
        int a = 0;
        if (opacity && std::sscanf(word, "Transparent%3d", &a) == 1)
            *opacity = a < 0 ? 0 : (a > 100 ? 100 : a);
        return kLookTransparent;
    }
    return kLookImage;
}

MzImage* Switcher::TransparentBackground(int opacity) const {
    if (rect.width < kMinTintSide || rect.height < kMinTintSide || gDepth < kMinTintDepth)
        return nullptr;
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
    if (!PixmapSizeOk(w, h)) return nullptr;
    XErrorTrap trap;
    Pixmap p = XCreatePixmap(gDisplay, gRoot, static_cast<unsigned>(w), static_cast<unsigned>(h),
                             static_cast<unsigned>(gDepth));
    if (!p) return nullptr;
    GC gc = CreateCopyGC(p);
    XSetForeground(gDisplay, gc, SwitcherColor.pixel);
    XFillRectangle(gDisplay, p, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // While the screen is dimmed its darkened copy lies above everything.
    Drawable source = gRoot;
    int sx = rect.x, sy = rect.y;
    if (gDimWindow) {
        // The picture under the switcher is the finished one, blur and all.
        FinishScreenDim();
        Window child;
        if (XTranslateCoordinates(gDisplay, gRoot, gDimWindow, rect.x, rect.y, &sx, &sy, &child))
            source = gDimWindow;
        else
            sx = rect.x, sy = rect.y;
    }
    const bool ok = TintArea(source, p, sx, sy, w, h, opacity, opacity, SwitcherColor);
    if (!ok || trap.Failed()) {
        XFreeGC(gDisplay, gc);
        XFreePixmap(gDisplay, p);
        return nullptr;
    }
    return new MzImage(p, gc, ImageSize{w, h});
}

MzImage* Switcher::FileBackground() {
    const char* name = SwitcherImage;
    if (imageName_ != name) {
        imageName_ = name;
        imageFailed_ = false;
        ReleaseImage(&fileImage_);
    }
    if (!fileImage_ && !imageFailed_) {
        fileImage_ = LoadIconImage(name, gSwitcherTimer, -1, nullptr, false);
        if (fileImage_ &&
            (!fileImage_->pixmap || fileImage_->width < 1 || fileImage_->height < 1)) {
            ReleaseImage(&fileImage_);
        }
        if (!fileImage_) {
            imageFailed_ = true;
            LogMessage("Can't get switcher image from '%s', SwitcherColor in use", name);
        }
    }
    return fileImage_ ? fileImage_->Duplicate() : nullptr;
}

void Switcher::SetSwitcherBackground() {
    if (!gDisplay || !window) return;
    int opacity = kDefaultOpacity;
    MzImage* image = nullptr;
    switch (ParseSwitcherImage(SwitcherImage, &opacity)) {
        case kLookWallpaper:
            // Rolled by the switcher's place, it continues the root's picture.
            if (gDesktop.wallpaper && gDesktop.wallpaper->pixmap)
                image = gDesktop.wallpaper->GetOffsetImage(ImagePoint{rect.x, rect.y});
            break;
        case kLookTransparent:
            image = TransparentBackground(opacity);
            break;
        case kLookImage:
            image = FileBackground();
            break;
        case kLookPlain:
            break;
    }
    if (background && background != image) background->SetBackground(0);
    ReleaseImage(&background);
    background = image;
    XErrorTrap trap;
    if (background) {
        background->SetBackground(window);
        // The label strip shows the same picture through.
        if (labelWindow) XSetWindowBackgroundPixmap(gDisplay, labelWindow, ParentRelative);
    } else {
        XSetWindowBackground(gDisplay, window, SwitcherColor.pixel);
        if (labelWindow) XSetWindowBackground(gDisplay, labelWindow, SwitcherColor.pixel);
    }
}

void RefreshSwitcherBackground() {
    // Only the wallpaper look depends on the wallpaper; the others are
    // taken anew whenever the switcher opens.
    if (gSwitcher && ParseSwitcherImage(SwitcherImage, nullptr) == kLookWallpaper)
        gSwitcher->SetSwitcherBackground();
}
