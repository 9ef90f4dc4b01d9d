// Pictures from XPM source through libXpm.
#include "widgets/pixmap_image.h"

#include <X11/xpm.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "widgets/image_file.h"
#include "widgets/pixmap_ops.h"
#include "widgets/xpm_text.h"

// The status of the load is left in loadStatus for the caller to look at; unlike the constructor
// that takes a file name, this one does not call ReportError.
PixmapImage::PixmapImage(const char* const* xpmData, int size, bool) {
    loadStatus = CreateFromData(xpmData, size);
}

PixmapImage::PixmapImage(const char* text, size_t length, int size, bool) {
    loadStatus = CreateFromText(text, length, size);
}

// A null or empty name, or one ImagePathFor turns down, counts as a file that cannot be opened.
// Text that was read but is not usable XPM gets its status from CreateFromText instead, so the two
// kinds of failure stay apart.
PixmapImage::PixmapImage(const char* fileName, int size, bool) {
    std::string path, text;
    if (!fileName || !*fileName || !ImagePathFor(fileName, &path)) {
        loadStatus = IMAGE_CANNOT_OPEN;
    } else {
        switch (ReadImageFile(path.c_str(), &text)) {
            case IMAGE_FILE_OK:
                loadStatus = CreateFromText(text.data(), text.size(), size);
                break;
            case IMAGE_FILE_CANNOT_OPEN:
                loadStatus = IMAGE_CANNOT_OPEN;
                break;
            default:
                loadStatus = IMAGE_CANNOT_READ;
                break;
        }
    }
    ReportError(fileName);
}

PixmapImage::~PixmapImage() = default;

// The new pixmaps stay in the locals p and m until FreeXResources has run, so that call cannot
// touch them. The members are set only after the status has proved good.
int PixmapImage::CreateFromData(const char* const* xpmData, int size) {
    if (!xpmData || !gDisplay) return IMAGE_DATA_ERROR;
    XpmAttributes attr{};
    attr.valuemask = XpmColormap | XpmDepth | XpmVisual;
    attr.colormap = DefaultColormap(gDisplay, gScreen);
    attr.depth = static_cast<unsigned>(DefaultDepth(gDisplay, gScreen));
    attr.visual = DefaultVisual(gDisplay, gScreen);
    Pixmap p = 0, m = 0;
    int rc = XpmCreatePixmapFromData(gDisplay, gRoot, const_cast<char**>(xpmData), &p, &m, &attr);
    int status = IMAGE_OK;
    // XpmColorError is let through as success: libXpm did make the picture, with some colours
    // replaced by near ones. XpmColorFailed means that a colour could not be had at all.
    if (rc == XpmColorFailed)
        status = IMAGE_COLOR_ERROR;
    else if (rc == XpmNoMemory)
        status = IMAGE_NO_MEMORY;
    else if (rc != XpmSuccess && rc != XpmColorError)
        status = IMAGE_FORMAT_ERROR;
    int w = static_cast<int>(attr.width), h = static_cast<int>(attr.height);
    XpmFreeAttributes(&attr);
    FreeXResources();
    if (status != IMAGE_OK) {
        if (p) XFreePixmap(gDisplay, p);
        if (m) XFreePixmap(gDisplay, m);
        return status;
    }
    pixmap = p;
    mask = m;
    width = w;
    height = h;
    // A picture already size x size skips this step. If the scaled pixmap cannot be made, the
    // picture stays at its natural size and the load still succeeds.
    if (size >= 1 && (w != size || h != size)) {
        if (Pixmap sp = ScalePixmap(pixmap, gDepth, w, h, size, size, gDepth, 0, 0)) {
            XFreePixmap(gDisplay, pixmap);
            pixmap = sp;
            width = height = size;
            if (mask) {
                // Foreground 1 and background 0 carry the mask's bits over unchanged in meaning:
                // set bits stay drawn, clear bits stay transparent.
                if (Pixmap sm = ScalePixmap(mask, 1, w, h, size, size, 1, 1, 0)) {
                    XFreePixmap(gDisplay, mask);
                    mask = sm;
                }
            }
        }
    }
    gc = CreateCopyGC(gRoot);
    if (mask) XSetClipMask(gDisplay, gc, mask);
    return IMAGE_OK;
}

// The size is checked on the parsed header, before libXpm asks the server for a pixmap. The
// pointer array borrows the strings held in xpm, so xpm has to live until CreateFromData returns.
int PixmapImage::CreateFromText(const char* text, size_t length, int size) {
    XpmArray xpm;
    if (!ParseXpmText(text, length, &xpm)) return IMAGE_DATA_ERROR;
    if (!PixmapSizeOk(xpm.width, xpm.height)) return IMAGE_DATA_ERROR;
    std::vector<const char*> array;
    array.reserve(xpm.strings.size() + 1);
    for (const auto& s : xpm.strings) array.push_back(s.c_str());
    array.push_back(nullptr);
    return CreateFromData(array.data(), size);
}
