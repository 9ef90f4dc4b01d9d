// Fuzz target of the whole decoding of picture files (theme pictures,
// icons, pictures in $HOME, wallpapers): the sniffing, our XPM reader and
// Imlib2's loaders of the formats let through, then a scaling as the
// icons and wallpapers get. A picture that decodes has a size in range.
#include <Imlib2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "widgets/picture_decode.h"
#include "widgets/pixmap_ops.h"

// Imlib2 with the loaders dar-od keeps (see RestrictImlibLoaders), in a
// private folder of this run.
char gLoaderDir[] = "/tmp/picture-fuzz-XXXXXX";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(gLoaderDir) || !RestrictImlibLoaders(DAROD_IMLIB2_LOADERS, gLoaderDir))
        std::abort();
    // Imlib2 has read the folder: it can go at the end.
    std::atexit([] { std::filesystem::remove_all(gLoaderDir); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Imlib_Image picture = static_cast<Imlib_Image>(DecodePicture(data, size, nullptr));
    if (!picture) return 0;
    imlib_context_set_image(picture);
    int w = imlib_image_get_width(), h = imlib_image_get_height();
    if (w < 1 || h < 1 || w > kMaxPixmapSide || h > kMaxPixmapSide) std::abort();
    if (Imlib_Image scaled = imlib_create_cropped_scaled_image(0, 0, w, h, 24, 24)) {
        imlib_context_set_image(scaled);
        imlib_free_image();
    }
    imlib_context_set_image(picture);
    imlib_free_image_and_decache();
    return 0;
}
