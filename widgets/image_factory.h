// The one way to load pictures: icon names through the icon theme and the
// image search path, files by their extension, solid and gradient
// pictures, and a client's _NET_WM_ICON. Every function returns an image
// with one reference for the caller, or null.
#pragma once
#include <X11/Xlib.h>

#include <cstddef>

#include "widgets/extra_image.h"
#include "widgets/mz_image.h"

class Timer;
class ZorIconTheme;

// The icon theme in use; fetched on first use, replaced when the theme
// changes.
extern ZorIconTheme* gIconTheme;

// A path ending in ".ani" (case matters) gives an animation on timerQueue;
// any other an Imlib2 picture of size (see ExtraImage::Load). Failures are
// logged with the path and give null.
MzImage* CreateImageFromFile(const char* path, Timer* timerQueue, int size, bool keepCopy);

// An icon by name: a path ("/", "~" or "$" first) as a file; otherwise the
// icon theme (in context, then any context, then at 32 px), then the name
// (".xpm" added when it has no extension) in every folder of ImagePath,
// /usr/share/icons, /usr/share/pixmaps and $HOME. size below 1 asks for
// the natural size.
MzImage* LoadIconImage(const char* name, Timer* timerQueue, int size, const char* context,
                       bool keepCopy);

// A width x height picture of the colour at full opacity.
ExtraImage* CreateSolidImage(const XColor& colour, int width, int height);
// A top-to-bottom gradient from one colour to the other over *distance
// colour steps.
ExtraImage* CreateGradientImage(const XColor& from, const XColor& to, const int* distance,
                                int width, int height);
// The window's _NET_WM_ICON best fitting size, as a size x size picture.
ExtraImage* CreateNetWmIconImage(Window window, int size);

// Sends the bounded read of the window's _NET_WM_ICON that NetWmIconData
// makes, without waiting: its sequence number, 0 when it was not sent.
unsigned SendNetWmIconRequest(Window window);

// A window's _NET_WM_ICON read once (one bounded read), for icons of
// several sizes. With sentRequest (from SendNetWmIconRequest for that
// window) the reply of that read is taken instead of asking again.
class NetWmIconData {
public:
    explicit NetWmIconData(Window window, unsigned sentRequest = 0);
    ~NetWmIconData();
    NetWmIconData(const NetWmIconData&) = delete;
    NetWmIconData& operator=(const NetWmIconData&) = delete;
    // As CreateNetWmIconImage for the data read.
    ExtraImage* Create(int size) const;

private:
    void* reply_ = nullptr;  // the xcb reply, when it holds 32-bit CARDINALs
};

// The icon file of a MIME type at DesktopIconSize into out (emptied
// first); false when none is found.
bool GetMimeTypeIconPath(const char* mimeType, char* out, size_t outSize);
