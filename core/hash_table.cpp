#include "core/hash_table.h"

// Hash over the first, middle and last byte, read as signed characters.
int HashBucketOf(const char* key, int size) {
    int n = static_cast<int>(std::strlen(key));
    int c0 = static_cast<signed char>(key[0]);
    int cm = static_cast<signed char>(key[n / 2]);
    int cl = static_cast<signed char>(key[n - 1]);
    int h = (c0 - 65) + 26 * (cm - 65) + 676 * (cl - 65);
    return std::abs(h % size);
}
