// Building the root background of the current page and publishing it.
#include "shell/wallpaper.h"

#include <Imlib2.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "config/first_start.h"
#include "config/save_settings.h"
#include "config/set_variable.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/switcher.h"
#include "shell/wallpaper_logo.h"
#include "shell/wallpaper_slots.h"
#include "widgets/colors.h"
#include "widgets/extra_image.h"
#include "widgets/image_factory.h"
#include "widgets/pixmap_ops.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/property_reader.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"
#include "zorcore/files.h"

bool gWallPaperChanged = false;

namespace {

bool gWallPaperPending = false;

void ShowPendingWallPaper() {
    if (!gWallPaperPending) return;
    ShowWallPaperAgain();
    // What decoding the picture used and freed goes back to the system.
    malloc_trim(0);
}

// What the wallpaper name of a page stands for.
struct WallPaperSource {
    std::string name;  // the path or "#" colour the slot is keyed by; "" none
    bool colour = false;
    XColor colourValue{};
};

// Looks a bare name up in the wallpaper folders; "" when not found.
std::string LookUpWallPaper(const char* name) {
    char found[4096];
    if (!FindWallPaperByName(name, ZorDesktopWidth, ZorDesktopHeight, SVGConvertorFormat, found,
                             sizeof found))
        return "";
    return found;
}

// The WallPaper setting takes the found path, and is written back at exit.
void AdoptFoundWallPaper(const std::string& path) {
    SetOwnedText(&WallPaper, path.c_str());
    gWallPaperChanged = true;
}

WallPaperSource ResolveWallPaper() {
    WallPaperSource s;
    // The working colour, also without any wallpaper name.
    s.colourValue = DesktopColor;
    std::string name = WallPaper ? WallPaper : "";
    bool fromSetting = true;
    if (const char* desktop = GetZorDir(ZOR_DIR_DESKTOP)) {
        std::string own = PageWallPaperValue((std::string(desktop) + "/.directory").c_str());
        if (!own.empty()) {
            name = own;
            fromSetting = false;
        }
    }
    if (name.empty()) {
        // The first start of a user shows the shipped default when there
        // is one, and so does a start that had to restore the theme file
        // holding the choice.
        if (!gFirstStart && !gThemeFileRestored) return s;
        std::string found = LookUpWallPaper("zor-default.png");
        if (found.empty()) return s;
        AdoptFoundWallPaper(found);
        // Written at once: a restart writes nothing back, and the next
        // start is no first start.
        SaveSettings();
        name = found;
    }
    if (name[0] == '#') {
        s.colour = true;
        XColor c{};
        if (GetColorByName(name.c_str(), &c) == 0)
            s.colourValue = c;
        else
            LogMessage("Can't get color by name \"%s\", default in use", name.c_str());
        s.name = name;
    } else if (name[0] == '/') {
        s.name = name;
    } else {
        std::string found = LookUpWallPaper(name.c_str());
        if (found.empty()) return s;
        if (fromSetting) AdoptFoundWallPaper(found);
        s.name = found;
    }
    return s;
}

// The loaded file in the WallPaperPos position at the desktop size.
MzImage* LoadPositioned(const char* path) {
    MzImage* file = LoadIconImage(path, gTimer, -1, nullptr, true);
    if (!file) {
        LogMessage("Can't get wallpaper from '%s'", path);
        return nullptr;
    }
    const int W = ZorDesktopWidth, H = ZorDesktopHeight;
    const char* pos = WallPaperPos ? WallPaperPos : "";
    MzImage* image = nullptr;
    if (std::strcmp(pos, "Tile") == 0)
        image = file->GetTileImage(W, H, gRoot);
    else if (std::strcmp(pos, "Stretch") == 0)
        image = file->GetStretchImage(W, H, gRoot);
    else if (std::strcmp(pos, "Center") == 0)
        image = file->GetCenterImage(W, H, gRoot);
    if (!image) image = file->GetCropImage(W, H, gRoot);
    ReleaseImage(file);
    gDesktop.SetWallPaperTimer();
    return image;
}

// A width x height picture of steps bands from one colour to the other,
// side by side (horizontal) or one above the other.
MzImage* CreateBandedGradientImage(const XColor& from, const XColor& to, int steps, bool horizontal,
                                   int width, int height) {
    if (width < 1 || height < 1 || steps < 2) return nullptr;
    Imlib_Image picture = imlib_create_image(width, height);
    if (!picture) return nullptr;
    imlib_context_set_image(picture);
    imlib_image_set_has_alpha(0);
    const int length = horizontal ? width : height;
    if (steps > length) steps = length;
    for (int i = 0; i < steps; ++i) {
        auto mix = [&](unsigned short a, unsigned short b) {
            return (static_cast<int>(a >> 8) * (steps - 1 - i) + static_cast<int>(b >> 8) * i) /
                   (steps - 1);
        };
        imlib_context_set_color(mix(from.red, to.red), mix(from.green, to.green),
                                mix(from.blue, to.blue), 255);
        const int start = static_cast<int>(static_cast<long long>(length) * i / steps);
        const int end = static_cast<int>(static_cast<long long>(length) * (i + 1) / steps);
        if (horizontal)
            imlib_image_fill_rectangle(start, 0, end - start, height);
        else
            imlib_image_fill_rectangle(0, start, width, end - start);
    }
    return new ExtraImage(static_cast<void*>(picture));
}

// The background without a picture: the colour, or the DesktopColor to
// DesktopColor2 gradient in DesktopColors bands.
MzImage* PlainBackground(const WallPaperSource& s) {
    const int W = ZorDesktopWidth, H = ZorDesktopHeight;
    if (!s.colour && DesktopColors > 1 && !SameColor(DesktopColor, DesktopColor2))
        if (MzImage* g = CreateBandedGradientImage(DesktopColor, DesktopColor2, DesktopColors,
                                                   DesktopGradHoriz, W, H))
            return g;
    return CreateSolidImage(s.colourValue, W, H);
}

// The background another page made from the same file, at the screen's
// size and in the same position, when the logos on both are the same:
// decoded and scaled once, whichever page shows it first.
MzImage* FromAnotherPage(const std::string& name, int page) {
    for (int other = 0; other < WallPaperSlots::kPages; ++other) {
        if (other == page || !SamePageLogos(other, page)) continue;
        if (MzImage* m = gWallPaperSlots.FindAtWithPosition(name.c_str(), other, ZorDesktopWidth,
                                                            ZorDesktopHeight, WallPaperPos))
            return m;
    }
    return nullptr;
}

void PublishRootPixmap(Pixmap pixmap) {
    if (!XA_XROOTPMAP_ID) XA_XROOTPMAP_ID = XInternAtom(gDisplay, "_XROOTPMAP_ID", False);
    long item = static_cast<long>(pixmap);
    XChangeProperty(gDisplay, gRoot, XA_XROOTPMAP_ID, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&item), 1);
}

}  // namespace

int CurrentWallPaperPage() { return gPaging ? gPaging->PageNumberAt(nullptr) : 0; }

std::string PageWallPaperValue(const char* directoryFile) {
    if (!directoryFile) return "";
    ZorDesktopEntry entry(directoryFile);
    if (!entry.isLoaded()) return "";
    const char* value = entry.getValue("X-ZOR-WallPaper");
    std::string v = value ? value : "";
    if (v.size() <= 3) return "";
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
}

void Desktop::SetWallPaper() {
    gWallPaperPending = false;
    if (!gDisplay) return;
    const int page = CurrentWallPaperPage();
    WallPaperSource source = ResolveWallPaper();
    ReleaseImage(&wallpaper);

    const int W = ZorDesktopWidth, H = ZorDesktopHeight;
    MzImage* image = nullptr;
    bool cached = false, shared = false;
    if (!source.name.empty() && !source.colour) {
        if (MzImage* m =
                gWallPaperSlots.FindAtWithPosition(source.name.c_str(), page, W, H, WallPaperPos)) {
            image = m->Duplicate();
            cached = true;
        } else if (MzImage* m = FromAnotherPage(source.name, page)) {
            image = m->Duplicate();
            shared = true;
        } else {
            image = LoadPositioned(source.name.c_str());
        }
    }
    if (!image) image = PlainBackground(source);
    if (!image) {
        XClearWindow(gDisplay, gRoot);
        RefreshSwitcherBackground();
        return;
    }
    if (!cached && !source.name.empty()) {
        if (!shared) DrawLogo(image);
        gWallPaperSlots.Set(source.name.c_str(), image, page, WallPaperPos);
        gPagerWallPaperSlots.Clear(page);
    }
    // The screen-sized picture lives on in its pixmap: a copy of its pixels
    // in dar-od would be several MB for each page.
    if (!cached && !shared)
        if (auto* extra = dynamic_cast<ExtraImage*>(image)) extra->ForgetPicture();
    wallpaper = image;
    image->SetBackground(gRoot);
    if (image->pixmap) PublishRootPixmap(image->pixmap);
    XClearWindow(gDisplay, gRoot);
    RefreshSwitcherBackground();
}

void Desktop::SetBackgroundImage(MzImage* image) {
    // Another program's background replaces the one start-up left for
    // later.
    gWallPaperPending = false;
    ReleaseImage(&wallpaper);
    wallpaper = image;
    if (gDisplay) XClearWindow(gDisplay, gRoot);
    gDesktop.RedrawIcons();
    RefreshSwitcherBackground();
}

void OnRootPixmapChanged() {
    if (!gDisplay || !XA_XROOTPMAP_ID) return;
    PropertyReply r;
    if (!GetPropertyReply(gRoot, XA_XROOTPMAP_ID, 0, 1, XA_PIXMAP, false, &r) ||
        !r.Is(XA_PIXMAP, 32, 1))
        return;
    const Pixmap foreign = static_cast<Pixmap>(*reinterpret_cast<long*>(r.data));
    if (!foreign || (gDesktop.wallpaper && gDesktop.wallpaper->pixmap == foreign)) return;
    // The pixmap is the other program's: it is copied, never freed here,
    // and it may be gone or of another depth by now.
    XErrorTrap trap;
    Window root;
    int x, y;
    unsigned w = 0, h = 0, border, depth = 0;
    if (!XGetGeometry(gDisplay, foreign, &root, &x, &y, &w, &h, &border, &depth) ||
        static_cast<int>(depth) != gDepth || w < 1 || h < 1)
        return;
    MzImage wrapped(foreign, CreateCopyGC(gRoot), ImageSize{ZorDesktopWidth, ZorDesktopHeight});
    wrapped.width = std::min(static_cast<int>(w), ZorDesktopWidth);
    wrapped.height = std::min(static_cast<int>(h), ZorDesktopHeight);
    MzImage* copy = wrapped.GetCenterImage(ZorDesktopWidth, ZorDesktopHeight, gRoot);
    wrapped.pixmap = 0;
    wrapped.refCount = 0;
    if (trap.Failed()) {
        ReleaseImage(copy);
        return;
    }
    if (copy) gDesktop.SetBackgroundImage(copy);
}

void RebuildWallPaper(int page) {
    gWallPaperSlots.Clear(page);
    if (gPager) gPagerWallPaperSlots.Clear(page);
    ShowWallPaperAgain();
}

void ShowWallPaperAgain() {
    gDesktop.SetWallPaper();
    gDesktop.RedrawIcons();
}

void Desktop::ShowWallPaperLater() {
    // The name is settled now: the first start's default is chosen only
    // while start-up runs.
    ResolveWallPaper();
    gWallPaperPending = true;
}

void Desktop::FinishPendingWallPaper() { ShowPendingWallPaper(); }

void WallPaperScreenSizeChanged() {
    gWallPaperSlots.Clear(-1);
    gPagerWallPaperSlots.Clear(-1);
    ResetLogos();
    gDesktop.SetWallPaper();
}

void ReleaseWallPaper() {
    gWallPaperSlots.Clear(-1);
    gPagerWallPaperSlots.Clear(-1);
    ResetLogos();
    ReleaseImage(&gDesktop.wallpaper);
    gDesktop.wallpaperNames.Clear(true, true);
}
