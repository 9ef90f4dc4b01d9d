// Fuzz target of the XPM text parser: an accepted text gives the header's
// counts of strings, colour lines of at least cpp characters and rows of
// exactly width x cpp characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "widgets/xpm_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XpmArray a;
    if (!ParseXpmText(reinterpret_cast<const char*>(data), size, &a)) return 0;
    if (a.width < 1 || a.height < 1 || a.colors < 1 || a.cpp < 1) std::abort();
    if (a.strings.size() != static_cast<size_t>(1) + a.colors + a.height) std::abort();
    for (int i = 0; i < a.colors; ++i)
        if (a.strings[static_cast<size_t>(1 + i)].size() < static_cast<size_t>(a.cpp)) std::abort();
    const size_t row = static_cast<size_t>(a.width) * static_cast<size_t>(a.cpp);
    for (int i = 0; i < a.height; ++i)
        if (a.strings[static_cast<size_t>(1 + a.colors + i)].size() != row) std::abort();
    std::vector<uint32_t> pixels;
    if (XpmToArgb(a, nullptr, &pixels) &&
        pixels.size() != static_cast<size_t>(a.width) * static_cast<size_t>(a.height))
        std::abort();
    return 0;
}
