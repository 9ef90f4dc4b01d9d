// Opacity values: unsigned 32-bit, 0 transparent to 0xFFFFFFFF opaque, and
// their percent texts.
#pragma once
#include <cstddef>
#include <cstdint>

// Percent text 0..100 to an opacity; above 100 (a negative text included)
// logs and gives fully opaque.
uint32_t ParseOpacity(const char* text);

// Opacity to its percent text "%u" (truncated) in buffer.
void FormatOpacity(uint32_t opacity, char* buffer, size_t size);
