/*
 * Prints the touch and tablet devices found on an X display, using fixed static buffers for the
 * joined names and ids.
 */
#include "device_query.h"

#include <cstdio>
#include <cstring>

#include "zorcore/display.h"

namespace {

constexpr int kNamesSize = 16384;
constexpr int kMaxIds = 10;

}  // namespace

int PrintInputDevices(Display* dpy, unsigned mask, bool all) {
    static char names[kNamesSize];
    int ids[kMaxIds] = {};
    memset(names, 0, sizeof(names));
    // The last byte of names is withheld, so the zeroed buffer stays terminated.
    int count = findTouchAndTabletDevices(dpy, names, kNamesSize - 1, ids, kMaxIds, mask, all);
    if (count < 1) return 4;
    if (!all) {
        printf("%d\t%s\n", ids[0], names);
        return 0;
    }
    // A count above the array size would run past ids: 12 becomes 10.
    if (count > kMaxIds) count = kMaxIds;
    // Names are joined with ';' in the order of the ids.
    char* rest = names;
    for (int i = 0; i < count && rest != nullptr; ++i) {
        char* sep = strchr(rest, ';');
        if (sep != nullptr) *sep = '\0';
        printf("%d\t%s\n", ids[i], rest);
        rest = sep != nullptr ? sep + 1 : nullptr;
    }
    return 0;
}
