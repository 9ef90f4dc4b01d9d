// Loading pictures by name and path, computed pictures and window icons.
#include "widgets/image_factory.h"

#include <Imlib2.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "widgets/anim_image.h"
#include "widgets/deferred_picture.h"
#include "widgets/net_wm_icon.h"
#include "widgets/pixmap_ops.h"
#include "zorcore/dirs.h"
#include "zorcore/icon_theme.h"
#include "zorcore/paths.h"
#include "zorcore/strings.h"

ZorIconTheme* gIconTheme = nullptr;

namespace {

// Keeps the theme in the global, so later lookups reuse it until gIconTheme is replaced or set to
// null.
ZorIconTheme* Theme() {
    if (!gIconTheme) gIconTheme = ZorIconTheme::current(false);
    return gIconTheme;
}

// Imlib2 keeps 8 bits a channel: the high byte of the X colour's 16.
void SetImlibColour(const XColor& c) {
    // For example 0x8000 becomes 128. The colour is set in Imlib2's shared context and stays there
    // for later drawing calls until it is set again.
    imlib_context_set_color(c.red >> 8, c.green >> 8, c.blue >> 8, 255);
}

// Loads a path starting with "~" or "$" after expansion. The expanded text is a new[] array owned
// here, so it is deleted once the load has returned.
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
    // Deferral is tried before the file type is looked at; a null from it means loading goes on
    // right away.
    if (DeferScalablePictures::Active())
        if (MzImage* later = DeferScalablePicture(path, size, keepCopy)) return later;
    size_t n = std::strlen(path);
    MzImage* img;
    // The length test keeps path + n - 4 inside the string for names shorter than four characters.
    if (n >= 4 && std::strcmp(path + n - 4, ".ani") == 0)
        img = new (std::nothrow) AnimImage(path, timerQueue);
    else
        img = new (std::nothrow) ExtraImage(path, size, keepCopy);
    if (!img) return nullptr;
    // The constructors report failure through loadStatus, so it must be checked before the image
    // is handed out. The error is reported first, while the image still exists.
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
    // A local copy, because ".xpm" may be appended to it below. Names that don't fit are cut to
    // 4095 characters.
    char name[4096];
    std::snprintf(name, sizeof name, "%s", iconName);
    if (name[0] == '/') return CreateImageFromFile(name, timerQueue, size, keepCopy);
    if (name[0] == '~' || name[0] == '$') return FromExpanded(name, timerQueue, size, keepCopy);

    // The theme is asked with -1 for any size below 1, while the file loader still gets the
    // caller's own size.
    int s = size >= 1 ? size : -1;
    std::vector<char> found(16384);
    char* path = found.data();
    ZorIconTheme* theme = Theme();
    bool got = false;
    // A lookup counts as a hit only if it also left a non-empty path.
    if (context && *context) got = theme->getIcon(name, s, context, path, found.size()) && *path;
    // Tried when no context was given or the context had no such icon. The context found is
    // required by the call but not used afterwards.
    if (!got) {
        char foundContext[256];
        got = theme->getIconContextAndPath(name, s, foundContext, sizeof foundContext, path,
                                           found.size()) &&
              *path;
    }
    if (!got) got = theme->getIcon(name, 32, context, path, found.size()) && *path;
    // A theme file that fails to load does not end the search; the folders below are still tried.
    if (got) {
        if (MzImage* img = CreateImageFromFile(path, timerQueue, size, keepCopy)) return img;
    }

    if (!fileNameExtension(name, 4)) {
        size_t n = std::strlen(name);
        // Copies five bytes, the extension and its terminator. With n = 4091 the last one lands in
        // name[4095], the end of the buffer; a longer name stays without extension.
        if (n + 4 < sizeof name) std::memcpy(name + n, ".xpm", 5);
    }
    // The search order is ImagePath, the program's own pictures, the two system folders and $HOME,
    // so a user's picture wins over a shipped one of the same name.
    std::string search = ImagePath ? ImagePath : "";
    // The pictures dar-od ships itself (those its menus name) come next.
    if (const char* images = GetZorDir(ZOR_DIR_IMAGES)) search += std::string(":") + images;
    search += ":/usr/share/icons:/usr/share/pixmaps:";
    if (const char* home = std::getenv("HOME")) search += home;
    size_t start = 0;
    // The last element ends at the string's end, which moves start past it and stops the loop. For
    // "a:b", start goes 0, 2, 4 while the size is 3. Empty elements, as between two colons, are
    // skipped.
    while (start <= search.size()) {
        size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string element = search.substr(start, end - start);
        start = end + 1;
        if (element.empty()) continue;
        std::string folder = element;
        // Elements may start with "~" or "$" as names may; one that can't be expanded is skipped.
        if (element[0] == '~' || element[0] == '$') {
            char* e = ExtractPathName(element.c_str());
            if (!e) continue;
            folder = e;
            delete[] e;
        }
        std::string candidate = folder + "/" + name;
        if (candidate.size() >= 4096) continue;
        // The first candidate that loads wins; a null just moves on to the next folder.
        if (MzImage* img = CreateImageFromFile(candidate.c_str(), timerQueue, size, keepCopy))
            return img;
    }
    return nullptr;
}

ExtraImage* CreateSolidImage(const XColor& colour, int width, int height) {
    // The size is checked before Imlib2 is asked to allocate the picture.
    if (!PixmapSizeOk(width, height)) return nullptr;
    Imlib_Image picture = imlib_create_image(width, height);
    if (!picture) return nullptr;
    imlib_context_set_image(picture);
    SetImlibColour(colour);
    imlib_image_fill_rectangle(0, 0, width, height);
    // The picture is handed to the ExtraImage and not freed here.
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
    // The second colour's distance is counted from the first, which sits at 0. A null, zero or
    // negative distance becomes 1.
    imlib_add_color_to_color_range(distance && *distance > 0 ? *distance : 1);
    // Angle 0 runs the range from top to bottom.
    imlib_image_fill_color_range_rectangle(0, 0, width, height, 0.0);
    imlib_free_color_range();
    // The context is shared, so it must not go on pointing at the freed range.
    imlib_context_set_color_range(nullptr);
    return new ExtraImage(static_cast<void*>(picture));
}

// Uses the xcb connection beneath Xlib's display, so the reply can be fetched later by sequence
// number. A caller can send requests for several windows before waiting for the first reply.
unsigned SendNetWmIconRequest(Window window) {
    if (!gDisplay || !window) return 0;
    xcb_connection_t* c = XGetXCBConnection(gDisplay);
    if (!c) return 0;
    Atom atom = XInternAtom(gDisplay, "_NET_WM_ICON", False);
    // One bounded read of the items as they come off the wire (no copy as
    // longs); icons announced past it are refused. Errors come back with
    // the reply: a vanished window has no icon.
    return xcb_get_property(c, 0, static_cast<xcb_window_t>(window), static_cast<xcb_atom_t>(atom),
                            XCB_ATOM_CARDINAL, 0, static_cast<uint32_t>(kMaxNetWmIconItems))
        .sequence;
}

NetWmIconData::NetWmIconData(Window window, unsigned sentRequest) {
    if (!gDisplay || !window) return;
    xcb_connection_t* c = XGetXCBConnection(gDisplay);
    if (!c) return;
    // A request is sent here only when the caller has none under way. The cookie is nothing but
    // the sequence number, so it can be rebuilt from it.
    const unsigned sequence = sentRequest ? sentRequest : SendNetWmIconRequest(window);
    if (!sequence) return;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property_cookie_t{sequence}, &error);
    std::free(error);
    // Type XCB_NONE means that the window has no such property, which is normal and not logged.
    if (!reply || reply->type == XCB_NONE) {
        std::free(reply);
        return;
    }
    if (reply->format == 0) LogMessage("Failed to get data for netwm icon");
    if (reply->type != XCB_ATOM_CARDINAL || reply->format != 32) {
        std::free(reply);
        return;
    }
    // From here the object owns the reply and its destructor frees it, which is why copying is
    // disabled.
    reply_ = reply;
}

NetWmIconData::~NetWmIconData() { std::free(reply_); }

ExtraImage* NetWmIconData::Create(int size) const {
    auto* reply = static_cast<xcb_get_property_reply_t*>(reply_);
    if (!reply) return nullptr;
    // The length is in bytes and an item takes 4. The smallest usable icon has 3 items: width,
    // height and one pixel.
    size_t count = static_cast<size_t>(xcb_get_property_value_length(reply)) / 4;
    if (count < 3) return nullptr;
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    NetWmIconChoice choice;
    int bw = 0, bh = 0;
    NetWmIconResult res = ChooseNetWmIcon(items, count, size, &choice, &bw, &bh);
    if (res == NET_WM_ICON_ILLEGAL) {
        LogMessage("Found illegal _NET_WM_ICON dimensions %dx%d", bw, bh);
        return nullptr;
    }
    // The chosen dimensions come from the client, so they must pass the pixmap limit as well
    // before a picture is built.
    if (res != NET_WM_ICON_CHOSEN || !PixmapSizeOk(choice.width, choice.height)) return nullptr;
    // The pixels are read straight from the reply, which therefore has to outlive this call.
    return new ExtraImage(items + choice.offset, choice.width, choice.height, size);
}

ExtraImage* CreateNetWmIconImage(Window window, int size) {
    NetWmIconData data(window);
    return data.Create(size);
}

bool GetMimeTypeIconPath(const char* mimeType, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    if (!mimeType || !std::strchr(mimeType, '/')) return false;
    char name[256];
    if (!ZorIconTheme::getMimeIconNameSimple(mimeType, name, sizeof name)) return false;
    // A name with a slash is already a path and is returned without asking the theme.
    if (std::strchr(name, '/')) {
        std::snprintf(out, outSize, "%s", name);
        return true;
    }
    ZorIconTheme* theme = Theme();
    if (theme->getIcon(name, DesktopIconSize, "MimeTypes", out, outSize) && *out) return true;
    // Falls back on the generic icon of the major type: "image/png" gives "image-x-generic".
    std::string generic(mimeType, std::strchr(mimeType, '/') - mimeType);
    generic += "-x-generic";
    return theme->getIcon(generic.c_str(), DesktopIconSize, "MimeTypes", out, outSize) && *out;
}
