// Rectangles and parsed geometry specifications.
#pragma once
#include <cstdint>

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Result of ParseGeometry and the value of a geometry setting. The gravity
// flags are -2 when the value was negative (counted from the right or
// bottom edge), 0 when given and -1 when absent.
struct GeometrySpec {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t xGravity = -1;
    int32_t yGravity = -1;
    uint32_t mask = 0;
};

struct IntPair {
    int32_t first = 0;   // x or columns
    int32_t second = 0;  // y or rows
};
