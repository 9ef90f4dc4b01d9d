// The ANIM animation format: "ANIM", a frame count, then one section per
// frame: "DATA" (data length, display time in ms, name length, the name
// padded to 4 bytes, the frame's XPM text padded to 4 bytes) or "REFE"
// (index of an earlier frame, display time). Integers are 4-byte signed
// big-endian. The reader works on the file's bytes and makes no X calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct AnimSection {
    bool reference = false;
    int32_t lengthOrIndex = 0;  // data length, or the earlier frame's index
    int32_t interval = 0;       // display time in ms
    uint64_t dataOffset = 0;    // offset of the frame data in the file
};

struct AnimFile {
    int32_t frameCount = 0;  // the file's count, before any limit
    std::vector<AnimSection> sections;
};

// Longest name field (raised to a multiple of 4) that a section may carry.
constexpr int32_t kAnimMaxNameField = 256;

// Reads the header and at most maxFrames sections (all when negative).
// Returns 0, or -1 with the log format (one %s for the file name) in
// *message. Every accepted data section lies inside the file.
int ReadAnimFile(const unsigned char* data, size_t size, int maxFrames, AnimFile* out,
                 const char** message);
