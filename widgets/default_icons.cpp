/*
 * Fills five global pictures, trying the configured file first and a built-in pixmap second.
 * LoadDefaultIcons releases what a global held before loading it again, so a later call replaces
 * the pictures. A global can still end up null when both sources fail, so users must check.
 */
#include "widgets/default_icons.h"

#include <initializer_list>

#include "config/variables.h"
#include "core/timer.h"
#include "widgets/builtin_icons.h"
#include "widgets/icon_size.h"
#include "widgets/image_factory.h"
#include "widgets/pixmap_image.h"

MzImage* gDefaultSmallIcon = nullptr;
MzImage* gDefaultLargeIcon = nullptr;
MzImage* gFolderSmallIcon = nullptr;
MzImage* gFolderLargeIcon = nullptr;
MzImage* gStartButtonIcon = nullptr;

namespace {

// The configured picture, else the built-in one.
MzImage* IconOr(const char* name, const char* context, int size, Timer* queue,
                const char* const* builtin) {
    // A null or empty name skips the file loader and goes straight to the built-in picture. The
    // size is not passed on to that fallback, so the caller has to choose an array near the wanted
    // size.
    MzImage* img = name && *name ? LoadIconImage(name, queue, size, context, false) : nullptr;
    if (img) return img;
    auto* fallback = new PixmapImage(builtin, 0, false);
    if (fallback->loadStatus == IMAGE_OK) return fallback;
    ReleaseImage(fallback);
    return nullptr;
}

}  // namespace

void LoadDefaultIcons(bool titleIconOnly) {
    if (!titleIconOnly) {
        ReleaseImage(&gDefaultSmallIcon);
        ReleaseImage(&gDefaultLargeIcon);
        ReleaseImage(&gFolderSmallIcon);
        ReleaseImage(&gFolderLargeIcon);
        // The fallback follows the configured size: 24 takes the 16-pixel array, 32 or more the
        // 32-pixel one.
        gDefaultSmallIcon = IconOr(DefaultSmallIcon, DefaultSmallIconContext, IconSizeSmall, gTimer,
                                   IconSizeSmall < 32 ? kWindowIcon16 : kWindowIcon32);
        gDefaultLargeIcon = IconOr(DefaultLargeIcon, DefaultLargeIconContext, IconSize,
                                   gSwitcherTimer, kWindowIcon32);
        gFolderSmallIcon = IconOr("folder", "Places", IconSizeSmall, gSwitcherTimer, kFolderIcon16);
        gFolderLargeIcon = IconOr("folder", "Places", IconSize, gSwitcherTimer, kFolderIcon32);
    }
    ReleaseImage(&gStartButtonIcon);
    // A decoration theme whose start-button image holds the logo needs none;
    // the themes say so once they are loaded with their images.
    int height = TaskbarButtonHeight > 0 ? TaskbarButtonHeight : 16;
    // Only a null context becomes "Emblems"; an empty one is passed on as it is.
    gStartButtonIcon =
        IconOr(StartButtonIcon, StartButtonIconContext ? StartButtonIconContext : "Emblems",
               IconSizeForHeight(height), gTimer, kStartLogo16);
}

void FreeDefaultIcons() {
    for (MzImage** img : {&gDefaultSmallIcon, &gDefaultLargeIcon, &gFolderSmallIcon,
                          &gFolderLargeIcon, &gStartButtonIcon})
        ReleaseImage(img);
}
