// Loading pictures by name and path, computed pictures and window icons.
#include "widgets/image_factory.h"

#include <Imlib2.h>
#include <X11/Xatom.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "widgets/anim_image.h"
#include "widgets/net_wm_icon.h"
#include "widgets/pixmap_ops.h"
#include "wm/property_reader.h"
#include "zorcore/icon_theme.h"
#include "zorcore/paths.h"
#include "zorcore/strings.h"

ZorIconTheme* gIconTheme = nullptr;

namespace {

ZorIconTheme* Theme() {
    if (!gIconTheme) gIconTheme = ZorIconTheme::current(false);
    return gIconTheme;
}

// Imlib2 keeps 8 bits a channel: the high byte of the X colour's 16.
void SetImlibColour(const XColor& c) {
    imlib_context_set_color(c.red >> 8, c.green >> 8, c.blue >> 8, 255);
}

MzImage* FromExpanded(const char* name, Timer* queue, int size, bool keepCopy) {
    char* expanded = ExtractPathName(name);
    if (!expanded) return nullptr;
    MzImage* img = CreateImageFromFile(expanded, queue, size, keepCopy);
    delete[] expanded;
    return img;
}

}  // namespace

MzImage* CreateImageFromFile(const char* path, Timer* timerQueue, int size, bool keepCopy) {
    if (!path) return nullptr;
    size_t n = std::strlen(path);
    MzImage* img;
    if (n >= 4 && std::strcmp(path + n - 4, ".ani") == 0)
        img = new (std::nothrow) AnimImage(path, timerQueue);
    else
        img = new (std::nothrow) ExtraImage(path, size, keepCopy);
    if (!img) return nullptr;
    if (img->loadStatus != IMAGE_OK) {
        img->ReportError(path);
        ReleaseImage(img);
        return nullptr;
    }
    return img;
}

MzImage* LoadIconImage(const char* iconName, Timer* timerQueue, int size, const char* context,
                       bool keepCopy) {
    if (!iconName || !*iconName) return nullptr;
    char name[4096];
    std::snprintf(name, sizeof name, "%s", iconName);
    if (name[0] == '/') return CreateImageFromFile(name, timerQueue, size, keepCopy);
    if (name[0] == '~' || name[0] == '$') return FromExpanded(name, timerQueue, size, keepCopy);

    int s = size >= 1 ? size : -1;
    std::vector<char> found(16384);
    char* path = found.data();
    ZorIconTheme* theme = Theme();
    bool got = false;
    if (context && *context) got = theme->getIcon(name, s, context, path, found.size()) && *path;
    if (!got) {
        char foundContext[256];
        got = theme->getIconContextAndPath(name, s, foundContext, sizeof foundContext, path,
                                           found.size()) &&
              *path;
    }
    if (!got) got = theme->getIcon(name, 32, context, path, found.size()) && *path;
    if (got) {
        if (MzImage* img = CreateImageFromFile(path, timerQueue, size, keepCopy)) return img;
    }

    if (!fileNameExtension(name, 4)) {
        size_t n = std::strlen(name);
        if (n + 4 < sizeof name) std::memcpy(name + n, ".xpm", 5);
    }
    std::string search = ImagePath ? ImagePath : "";
    search += ":/usr/share/icons:/usr/share/pixmaps:";
    if (const char* home = std::getenv("HOME")) search += home;
    size_t start = 0;
    while (start <= search.size()) {
        size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string element = search.substr(start, end - start);
        start = end + 1;
        if (element.empty()) continue;
        std::string folder = element;
        if (element[0] == '~' || element[0] == '$') {
            char* e = ExtractPathName(element.c_str());
            if (!e) continue;
            folder = e;
            delete[] e;
        }
        std::string candidate = folder + "/" + name;
        if (candidate.size() >= 4096) continue;
        if (MzImage* img = CreateImageFromFile(candidate.c_str(), timerQueue, size, keepCopy))
            return img;
    }
    return nullptr;
}

ExtraImage* CreateSolidImage(const XColor& colour, int width, int height) {
    if (!PixmapSizeOk(width, height)) return nullptr;
    Imlib_Image picture = imlib_create_image(width, height);
    if (!picture) return nullptr;
    imlib_context_set_image(picture);
    SetImlibColour(colour);
    imlib_image_fill_rectangle(0, 0, width, height);
    return new ExtraImage(static_cast<void*>(picture));
}

ExtraImage* CreateGradientImage(const XColor& from, const XColor& to, const int* distance,
                                int width, int height) {
    if (!PixmapSizeOk(width, height)) return nullptr;
    Imlib_Image picture = imlib_create_image(width, height);
    if (!picture) return nullptr;
    imlib_context_set_image(picture);
    Imlib_Color_Range range = imlib_create_color_range();
    imlib_context_set_color_range(range);
    SetImlibColour(from);
    imlib_add_color_to_color_range(0);
    SetImlibColour(to);
    imlib_add_color_to_color_range(distance && *distance > 0 ? *distance : 1);
    imlib_image_fill_color_range_rectangle(0, 0, width, height, 0.0);
    imlib_free_color_range();
    imlib_context_set_color_range(nullptr);
    return new ExtraImage(static_cast<void*>(picture));
}

ExtraImage* CreateNetWmIconImage(Window window, int size) {
    if (!gDisplay || !window) return nullptr;
    Atom atom = XInternAtom(gDisplay, "_NET_WM_ICON", False);
    PropertyReply probe;
    if (!GetPropertyReply(window, atom, 0, 0, XA_CARDINAL, false, &probe) || probe.after == 0)
        return nullptr;
    // The read is bounded; icons announced past it are refused below.
    unsigned long units = probe.after / 4;
    long length = units > static_cast<unsigned long>(kMaxNetWmIconItems)
                      ? kMaxNetWmIconItems
                      : static_cast<long>(units);
    PropertyReply r;
    if (!GetPropertyReply(window, atom, 0, length, XA_CARDINAL, false, &r) || r.type == None ||
        r.format == 0) {
        LogMessage("Failed to get data for netwm icon");
        return nullptr;
    }
    if (r.type != XA_CARDINAL || r.format != 32 || !r.data || r.count < 3) return nullptr;
    const long* items = reinterpret_cast<const long*>(r.data);
    NetWmIconChoice c;
    int bw = 0, bh = 0;
    NetWmIconResult res = ChooseNetWmIcon(items, r.count, size, &c, &bw, &bh);
    if (res == NET_WM_ICON_ILLEGAL) {
        LogMessage("Found illegal _NET_WM_ICON dimensions %dx%d", bw, bh);
        return nullptr;
    }
    if (res != NET_WM_ICON_CHOSEN || !PixmapSizeOk(c.width, c.height)) return nullptr;
    size_t n = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
    std::vector<uint32_t> argb(n);
    for (size_t i = 0; i < n; ++i) argb[i] = static_cast<uint32_t>(items[c.offset + i]);
    return new ExtraImage(argb.data(), c.width, c.height, size);
}

bool GetMimeTypeIconPath(const char* mimeType, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    if (!mimeType || !std::strchr(mimeType, '/')) return false;
    char name[256];
    if (!ZorIconTheme::getMimeIconNameSimple(mimeType, name, sizeof name)) return false;
    if (std::strchr(name, '/')) {
        std::snprintf(out, outSize, "%s", name);
        return true;
    }
    ZorIconTheme* theme = Theme();
    if (theme->getIcon(name, DesktopIconSize, "MimeTypes", out, outSize) && *out) return true;
    std::string generic(mimeType, std::strchr(mimeType, '/') - mimeType);
    generic += "-x-generic";
    return theme->getIcon(generic.c_str(), DesktopIconSize, "MimeTypes", out, outSize) && *out;
}
