/*
 * Picks one icon out of a flat list: a single walk checks and collects the entries, then passes
 * over those kept go from the closest size to the loosest.
 */
#include "widgets/net_wm_icon.h"

template <class Item>
NetWmIconResult ChooseNetWmIcon(const Item* items, size_t count, int size, NetWmIconChoice* out,
                                int* badWidth, int* badHeight) {
    // Three items are the least an icon takes: width, height and one pixel. Past this test the
    // walk runs at least once, so found[0] is filled when it serves as the last resort.
    if (!items || count < 3) return NET_WM_ICON_NONE;
    NetWmIconChoice found[10];
    int n = 0;
    size_t pos = 0;
    while (n < 10 && count - pos >= 3) {
        // CARDINALs of 32 bits: taken as the signed numbers a client meant.
        int32_t w = static_cast<int32_t>(static_cast<uint32_t>(items[pos]));
        int32_t h = static_cast<int32_t>(static_cast<uint32_t>(items[pos + 1]));
        // Taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
        uint64_t pixels =
            w >= 1 && h >= 1 ? static_cast<uint64_t>(w) * static_cast<uint64_t>(h) : 0;
        // An illegal entry also discards the usable ones before it; only an exact match met
        // earlier has already returned.
        if (w < 1 || h < 1 || pixels > count - pos - 2) {
            if (badWidth) *badWidth = w;
            if (badHeight) *badHeight = h;
            return NET_WM_ICON_ILLEGAL;
        }
        NetWmIconChoice c{w, h, pos + 2};
        if (w == size && h == size) {
            *out = c;
            return NET_WM_ICON_CHOSEN;
        }
        found[n++] = c;
        pos += 2 + static_cast<size_t>(pixels);
    }
    for (int i = 0; i < n; ++i) {
        const NetWmIconChoice& c = found[i];
        // For size 32 this takes widths 32 to 47 and heights 32 to 48.
        if (c.width >= size && 2.0 * c.width < 3.0 * size && c.height >= size &&
            2.0 * c.height <= 3.0 * size) {
            *out = c;
            return NET_WM_ICON_CHOSEN;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (found[i].width >= size && found[i].height >= size) {
            *out = found[i];
            return NET_WM_ICON_CHOSEN;
        }
    }
    *out = found[0];
    return NET_WM_ICON_CHOSEN;
}

template NetWmIconResult ChooseNetWmIcon<long>(const long*, size_t, int, NetWmIconChoice*, int*,
                                               int*);
template NetWmIconResult ChooseNetWmIcon<uint32_t>(const uint32_t*, size_t, int, NetWmIconChoice*,
                                                   int*, int*);
