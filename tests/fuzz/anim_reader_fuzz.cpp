// Fuzz target of the ANIM reader: every accepted section lies inside the
// file, with a positive data length or an index and a time of 0 or more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "widgets/anim_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int maxFrames : {-1, 1}) {
        AnimFile f;
        const char* message = nullptr;
        if (ReadAnimFile(data, size, maxFrames, &f, &message) != 0) {
            if (!message || !f.sections.empty()) std::abort();
            continue;
        }
        if (f.frameCount < 0 || f.sections.size() > static_cast<size_t>(f.frameCount)) std::abort();
        for (const AnimSection& s : f.sections) {
            if (s.interval < 0 || s.lengthOrIndex < 0) std::abort();
            if (s.reference) continue;
            if (s.lengthOrIndex < 1 || s.dataOffset > size ||
                size - s.dataOffset < static_cast<uint64_t>(s.lengthOrIndex))
                std::abort();
        }
    }
    return 0;
}
