// A window's own icons: its _NET_WM_ICON, else the pixmap and mask of its
// WM_HINTS, else the default icon. Everything the client sent is bounded
// and error-trapped: the pixmap may be no pixmap, freed, or huge.
#include <X11/Xutil.h>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "widgets/default_icons.h"
#include "widgets/image_factory.h"
#include "widgets/pixmap_ops.h"
#include "wm/lumo.h"
#include "wm/window_observer.h"

namespace {

// Largest client icon pixmap that is scaled.
constexpr unsigned kMaxIconPixmapSide = 4096;

// Size and depth of a client's pixmap; false when it is none.
bool PixmapGeometry(Pixmap p, unsigned* w, unsigned* h, unsigned* depth) {
    Window root;
    int x, y;
    unsigned border;
    XErrorTrap trap;
    Status ok = XGetGeometry(gDisplay, p, &root, &x, &y, w, h, &border, depth);
    return ok && !trap.Failed(false);
}

// The client's pixmap scaled to size x size at the default depth (1-bit
// pixmaps in the icon colours, masks as 1 bit); 0 when it cannot be read.
Pixmap ScaleClientPixmap(Pixmap p, unsigned w, unsigned h, unsigned depth, int size, bool isMask) {
    XErrorTrap trap;
    Pixmap scaled;
    if (isMask)
        scaled = ScalePixmap(p, 1, static_cast<int>(w), static_cast<int>(h), size, size, 1, 1, 0);
    else
        scaled = ScalePixmap(p, static_cast<int>(depth), static_cast<int>(w), static_cast<int>(h),
                             size, size, gDepth, IconForeColor.pixel, IconBackColor.pixel);
    if (trap.Failed()) {
        if (scaled) XFreePixmap(gDisplay, scaled);
        return 0;
    }
    return scaled;
}

}  // namespace

MzImage* Lumo::GetIconImage(int size, const NetWmIconData* icons) {
    if (gDisplay && client) {
        if (MzImage* img = icons ? icons->Create(size) : CreateNetWmIconImage(client, size))
            return img;
        // The small pair serves sizes up to 16, the large pair the others;
        // the image owns the pixmap, the pair keeps the mask.
        int pair = size <= 16 ? 0 : 2;
        unsigned w = 0, h = 0, depth = 0;
        if (wmHints && (wmHints->flags & IconPixmapHint) && wmHints->icon_pixmap &&
            PixmapSizeOk(size, size) && PixmapGeometry(wmHints->icon_pixmap, &w, &h, &depth) &&
            w > 0 && h > 0) {
            Pixmap scaled = w <= kMaxIconPixmapSide && h <= kMaxIconPixmapSide
                                ? ScaleClientPixmap(wmHints->icon_pixmap, w, h, depth, size, false)
                                : 0;
            if (!scaled) {
                LogMessage("Can't resize pmap = %ld", static_cast<long>(wmHints->icon_pixmap));
            } else {
                Pixmap mask = 0;
                unsigned mw = 0, mh = 0, md = 0;
                if ((wmHints->flags & IconMaskHint) && wmHints->icon_mask &&
                    PixmapGeometry(wmHints->icon_mask, &mw, &mh, &md) && mw > 0 && mh > 0 &&
                    mw <= kMaxIconPixmapSide && mh <= kMaxIconPixmapSide && md == 1)
                    mask = ScaleClientPixmap(wmHints->icon_mask, mw, mh, md, size, true);
                if (iconPixmaps[pair + 1]) XFreePixmap(gDisplay, iconPixmaps[pair + 1]);
                iconPixmaps[pair] = 0;
                iconPixmaps[pair + 1] = mask;
                GC gc = CreateCopyGC(gRoot);
                if (gc && mask) XSetClipMask(gDisplay, gc, mask);
                return new MzImage(scaled, gc, ImageSize{size, size});
            }
        }
    }
    MzImage* fallback = size >= 32 ? gDefaultLargeIcon : gDefaultSmallIcon;
    return fallback ? fallback->Duplicate() : nullptr;
}

void Lumo::RefreshIcons() {
    bool largeFixed = HasFlag(WF_LARGE_IMG), smallFixed = HasFlag(WF_SMALL_IMG);
    if (largeFixed && smallFixed) return;
    // The image goes first: its GC clips with the pair's mask.
    auto rebuild = [&](MzImage** image, int size, const NetWmIconData& icons) {
        ReleaseImage(image);
        int pair = size <= 16 ? 0 : 2;
        if (iconPixmaps[pair + 1] && gDisplay) XFreePixmap(gDisplay, iconPixmaps[pair + 1]);
        iconPixmaps[pair] = iconPixmaps[pair + 1] = 0;
        *image = GetIconImage(size, &icons);
    };
    NetWmIconData icons(client);
    if (!largeFixed) rebuild(&largeImage, IconSize, icons);
    if (!smallFixed) rebuild(&smallImage, IconSizeSmall, icons);
    if (taskbarButton) {
        NotifyWindowChanged(this, WindowChange::Icon);
        DrawCtrlButton();
        NotifyWindowChanged(this, WindowChange::Thumbnail);
    }
}
