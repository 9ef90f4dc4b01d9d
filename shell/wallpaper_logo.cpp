// The logos on the wallpaper, loaded on first use.
#include "shell/wallpaper_logo.h"

#include "config/variables.h"
#include "core/timer.h"
#include "shell/wallpaper.h"
#include "shell/wallpaper_position.h"
#include "shell/wallpaper_slots.h"
#include "widgets/image_factory.h"
#include "wm/desktop.h"
#include "zorcore/files.h"

namespace {

// kLogoNone records that LogoPixmap failed to load, so later draws don't try the file again until
// ResetLogos.
enum LogoState { kLogoNotLoaded, kLogoNone, kLogoLoaded };

struct Logo {
    MzImage* image = nullptr;
    ImagePlacement at;
};

LogoState gLogoState = kLogoNotLoaded;
Logo gLogo;
Logo gPageLogos[WallPaperSlots::kPages];

bool LoadLogo(const char* name, const char* position, Logo* logo) {
    logo->image = LoadIconImage(name, gTimer, -1, nullptr, true);
    if (!logo->image) return false;
    logo->at = ParseImagePosition(logo->image->width, logo->image->height, position);
    return true;
}

void LoadLogos() {
    // Without LogoPosition, a 100x50 logo on a 1920x1080 desktop goes to (1818, 2) with gravity 3.
    gLogoState = LoadLogo(LogoPixmap, LogoPosition ? LogoPosition : "TopRight", &gLogo)
                     ? kLogoLoaded
                     : kLogoNone;
    for (int n = 1; n <= WallPaperSlots::kPages; ++n) {
        char path[4096];
        // FindPageLogo is asked for pages from 1, while the array counts from 0. A page without a
        // logo keeps a null image, which Draw skips.
        if (FindPageLogo(n, path, sizeof path)) LoadLogo(path, "Center", &gPageLogos[n - 1]);
    }
}

void Draw(MzImage* target, const Logo& logo) {
    if (logo.image) target->DrawImage(logo.image, logo.at.x, logo.at.y, nullptr);
}

}  // namespace

void ResetLogos() {
    ReleaseImage(&gLogo.image);
    for (Logo& l : gPageLogos) ReleaseImage(&l.image);
    gLogoState = kLogoNotLoaded;
}

bool Desktop::DrawLogo(MzImage* image) { return DrawLogosForPage(image, CurrentWallPaperPage()); }

bool DrawLogosForPage(MzImage* image, int page) {
    if (!image) return false;
    if (gLogoState == kLogoNotLoaded) {
        // The state stays kLogoNotLoaded here, so a LogoPixmap set later is picked up by the next
        // draw.
        if (!LogoPixmap || !*LogoPixmap) return false;
        LoadLogos();
    }
    // The page logos depend on LogoPixmap: when it failed to load, they aren't drawn either.
    if (gLogoState == kLogoNone) return false;
    // The page's logo goes first, so the LogoPixmap logo covers it where the two overlap.
    if (page >= 0 && page < WallPaperSlots::kPages) Draw(image, gPageLogos[page]);
    Draw(image, gLogo);
    return true;
}

bool SamePageLogos(int a, int b) {
    if (gLogoState != kLogoLoaded) return true;  // no logo is drawn
    auto pageLogo = [](int page) {
        return page >= 0 && page < WallPaperSlots::kPages && gPageLogos[page].image;
    };
    return !pageLogo(a) && !pageLogo(b);
}
