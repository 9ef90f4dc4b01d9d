// Filling and reading the wallpaper caches for the pager's page cells.
#include "shell/wallpaper_pager.h"

#include <X11/Xlib.h>

#include <string>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "shell/wallpaper.h"
#include "shell/wallpaper_logo.h"
#include "shell/wallpaper_slots.h"
#include "widgets/colors.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/pixmap_ops.h"
#include "zorcore/dirs.h"
#include "zorcore/files.h"

namespace {

// A "#" colour as a desktop-sized picture; an unknown name is logged and
// DesktopColor used.
MzImage* ColourPicture(const std::string& name) {
    XColor c{};
    if (GetColorByName(name.c_str(), &c) != 0) {
        LogMessage("Can't get color by name \"%s\", default in use", name.c_str());
        c = DesktopColor;
    }
    return CreateSolidImage(c, ZorDesktopWidth, ZorDesktopHeight);
}

// The picture a wallpaper name stands for, unpositioned; null when none.
MzImage* NamedPicture(const std::string& name) {
    if (name.empty()) return nullptr;
    if (name[0] == '#') return ColourPicture(name);
    return LoadIconImage(name.c_str(), gTimer, -1, nullptr, true);
}

MzImage* Scaled(MzImage* image, const PagerGridSize& g) {
    return image ? image->GetScaledImage(ImageSize{g.pageWidth, g.pageHeight}, false) : nullptr;
}

// The cell of a page whose background is cached: the cached cell when it
// was made from the same file at the cell size, else a new one.
MzImage* CellOfCachedPage(int page, MzImage* full, const PagerGridSize& g) {
    const char* file = gWallPaperSlots.GetFile(page);
    if (MzImage* m = gPagerWallPaperSlots.FindAt(file, page, g.pageWidth, g.pageHeight))
        return m->Duplicate();
    MzImage* cell = Scaled(full, g);
    if (cell) gPagerWallPaperSlots.Set(file, cell, page, WallPaperPos);
    return cell;
}

// The cell of a page whose desktop folder names its own wallpaper; the
// full background is cached for the page too. Null when it names none or
// it can't be loaded.
MzImage* CellOfOwnWallPaper(int page, const PagerGridSize& g) {
    const char* home = GetZorDir(ZOR_DIR_HOME);
    if (!home) return nullptr;
    const std::string entry =
        std::string(home) + "/Desktops/Desktop" + std::to_string(page + 1) + "/.directory";
    const std::string value = PageWallPaperValue(entry.c_str());
    MzImage* picture = NamedPicture(value);
    if (!picture) return nullptr;
    MzImage* full = picture->GetStretchImage(ZorDesktopWidth, ZorDesktopHeight, gRoot);
    ReleaseImage(picture);
    if (!full) return nullptr;
    DrawLogosForPage(full, page);
    gWallPaperSlots.Set(value.c_str(), full, page, WallPaperPos);
    MzImage* cell = Scaled(full, g);
    ReleaseImage(full);
    if (cell) gPagerWallPaperSlots.Set(value.c_str(), cell, page, WallPaperPos);
    return cell;
}

// The common wallpaper's cell: the finished background when a page has it
// cached (under the configured name, else under the found file), else the
// picture loaded. The name it is known by goes to *key.
MzImage* CommonCell(const PagerGridSize& g, std::string* key) {
    if (!WallPaper || !*WallPaper) return nullptr;
    const int W = ZorDesktopWidth, H = ZorDesktopHeight;
    std::string name = WallPaper;
    MzImage* full = gWallPaperSlots.FindBySize(WallPaper, W, H);
    if (!full) {
        if (name[0] != '#') {
            char found[4096];
            if (FindWallPaperByName(WallPaper, W, H, SVGConvertorFormat, found, sizeof found))
                name = found;
        }
        full = gWallPaperSlots.FindBySize(name.c_str(), W, H);
    }
    *key = full && gWallPaperSlots.FindBySize(WallPaper, W, H) ? WallPaper : name;
    if (full) return Scaled(full, g);
    MzImage* picture = NamedPicture(name);
    MzImage* cell = Scaled(picture, g);
    ReleaseImage(picture);
    return cell;
}

}  // namespace

MzImage* CreatePageWallPaperComposite(const PagerGridSize& g, int currentPage,
                                      MzImage** currentPageImage) {
    if (currentPageImage) *currentPageImage = nullptr;
    if (!gDisplay || g.columns < 1 || g.rows < 1 || g.pageWidth < 1 || g.pageHeight < 1)
        return nullptr;
    if (MzImage* common = gPagerWallPaperSlots.GetCommonImage()) return common->Duplicate();

    const long long areaW = static_cast<long long>(g.columns) * g.pageWidth;
    const long long areaH = static_cast<long long>(g.rows) * g.pageHeight;
    if (areaW > 32767 || areaH > 32767) return nullptr;
    const unsigned W = static_cast<unsigned>(areaW), H = static_cast<unsigned>(areaH);
    Pixmap pixmap = XCreatePixmap(gDisplay, gRoot, W, H, static_cast<unsigned>(gDepth));
    if (!pixmap) return nullptr;
    GC gc = CreateCopyGC(pixmap);
    // A cell that gets no picture shows the pager's colour, not whatever
    // the new pixmap held.
    XSetForeground(gDisplay, gc, PagerColor.pixel);
    XFillRectangle(gDisplay, pixmap, gc, 0, 0, W, H);
    MzImage* composite =
        new MzImage(pixmap, gc, ImageSize{static_cast<int>(W), static_cast<int>(H)});

    MzImage* common = nullptr;
    std::string commonKey;
    bool commonTried = false;
    for (int c = 0; c < g.columns; ++c) {
        for (int r = 0; r < g.rows; ++r) {
            const int n = c + g.columns * r;
            const bool cached = n < WallPaperSlots::kPages;
            MzImage* cell = nullptr;
            if (cached) {
                if (MzImage* full = gWallPaperSlots.GetImage(n))
                    cell = CellOfCachedPage(n, full, g);
                else
                    cell = CellOfOwnWallPaper(n, g);
            }
            bool isCommon = false;
            if (!cell) {
                if (!commonTried) {
                    common = CommonCell(g, &commonKey);
                    commonTried = true;
                }
                cell = common;
                isCommon = true;
                if (cell && cached)
                    gPagerWallPaperSlots.Set(commonKey.c_str(), cell, n, WallPaperPos);
            }
            if (!cell) continue;
            cell->Display(pixmap, ImagePoint{c * g.pageWidth, r * g.pageHeight});
            if (n == currentPage && currentPageImage && !*currentPageImage)
                *currentPageImage = cell->Duplicate();
            if (!isCommon) ReleaseImage(cell);
        }
    }
    ReleaseImage(common);
    gPagerWallPaperSlots.SetCommonImage(composite);
    return composite;
}

bool SetPagerPageWallpapers(Pager* pager) {
    // Only pages with folders of their own can differ from the common
    // wallpaper; otherwise the pager repeats it in every cell.
    if (!pager || !PagerMultiDesktop || !gPaging || gPaging->IsOff() || !gDisplay ||
        !pager->pageAreaWindow)
        return false;
    PagerGridSize grid;
    grid.columns = gPaging->columns;
    grid.rows = gPaging->rows;
    grid.pageWidth = pager->pageWidth;
    grid.pageHeight = pager->pageHeight;
    MzImage* current = nullptr;
    MzImage* composite =
        CreatePageWallPaperComposite(grid, gPaging->PageNumberAt(nullptr), &current);
    if (!composite) {
        ReleaseImage(current);
        return false;
    }
    ReleaseImage(pager->background);
    ReleaseImage(pager->currentPageImage);
    pager->background = composite;
    pager->currentPageImage = current;
    XErrorTrap trap;
    composite->SetBackground(pager->pageAreaWindow);
    XClearWindow(gDisplay, pager->pageAreaWindow);
    return true;
}
