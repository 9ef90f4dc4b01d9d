// The choice of one icon from a _NET_WM_ICON list (width, height, then
// width x height ARGB pixels, repeated). No X calls.
#pragma once
#include <cstddef>
#include <cstdint>

// Most items of _NET_WM_ICON that are read (16 MiB of pixels).
constexpr long kMaxNetWmIconItems = 4L * 1024 * 1024;

struct NetWmIconChoice {
    int width = 0;
    int height = 0;
    size_t offset = 0;  // item index of the first pixel
};

enum NetWmIconResult { NET_WM_ICON_NONE = 0, NET_WM_ICON_CHOSEN = 1, NET_WM_ICON_ILLEGAL = -1 };

// Walks at most ten icons: an exact size x size icon is taken at once;
// else the first with size <= width < 1.5 size and size <= height <=
// 1.5 size, else the first at least size x size, else the first. An icon
// of a size below 1 or whose pixels run past the items is illegal; its
// announced size goes to badWidth and badHeight.
template <class Item>
NetWmIconResult ChooseNetWmIcon(const Item* items, size_t count, int size, NetWmIconChoice* out,
                                int* badWidth, int* badHeight);
// Items as Xlib hands them out (longs) and as they come off the wire.
extern template NetWmIconResult ChooseNetWmIcon<long>(const long*, size_t, int, NetWmIconChoice*,
                                                      int*, int*);
extern template NetWmIconResult ChooseNetWmIcon<uint32_t>(const uint32_t*, size_t, int,
                                                          NetWmIconChoice*, int*, int*);
