// Column mode: a keymap with Latin keysyms in its first two columns and
// national ones in the next two is switched by swapping the column pairs.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/spawn.h"
#include "core/x_error_trap.h"
#include "services/keyboard_layout.h"
#include "zorcore/paths.h"

// The column found is the offset between the two halves to swap. With k = 4 and the row a, A,
// 0x6C6, 0x6E6, column 2 qualifies and the result is 2. With k = 8 columns 2 and 4 are tried and
// the later match wins.
int NationalColumn(const KeySym* syms, int k) {
    const int h = k / 2;
    if (h < 2) return 0;
    int c = 0;
    for (int col = 2; col <= h; col += 2)
        if (syms[col] >= 1 && syms[col] <= 0xEFFF) c = col;
    if (c == 0) return 0;
    // A keysym from 0xF000 up within the columns to be swapped excludes the key: Return (0xFF0D)
    // keeps its place.
    for (int col = 0; col < 2 * c && col < k; ++col)
        if (syms[col] >= 0xF000) return 0;
    // Callers index up to column 2 * c - 1, so that must stay inside the row.
    return 2 * c <= k ? c : 0;
}

// Compares how many keys have a non-ASCII pair in the national columns and how many in the first
// two. 33 letters over ASCII give 33 against 0, and the same map already swapped gives 0 against
// 33; both pass. A map without national columns gives 0 against 0 and fails.
bool MappingHasNationalColumns(const KeySym* map, int count, int k) {
    if (!map || k < 4) return false;
    int national = 0, latin = 0;
    auto inRange = [](KeySym s) { return s >= 0x80 && s <= 0xEFFF; };
    for (int i = 0; i < count; ++i) {
        const KeySym* syms = map + static_cast<size_t>(i) * static_cast<size_t>(k);
        const int c = NationalColumn(syms, k);
        if (c == 0) continue;
        if (inRange(syms[c]) && inRange(syms[c + 1])) ++national;
        if (inRange(syms[0]) && inRange(syms[1])) ++latin;
    }
    return national != latin;
}

bool SwapMappingColumns(KeySym* map, int count, int k) {
    if (!map || k < 4) return false;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        KeySym* syms = map + static_cast<size_t>(i) * static_cast<size_t>(k);
        const int c = NationalColumn(syms, k);
        if (c == 0) continue;
        // The row a, A, 0x6C6, 0x6E6 becomes 0x6C6, 0x6E6, a, A. Column 2 still qualifies then, so
        // a second call restores it.
        for (int col = 0; col < c; ++col) std::swap(syms[col], syms[col + c]);
        changed = true;
    }
    return changed;
}

namespace {

// Fetches the map once and keeps it; later swaps work on this copy. The keycode range must be set
// before, and keysymsPerKeycode is filled in here.
bool LoadMapping(KeyboardLayout* kl) {
    if (kl->mapping) return true;
    if (!gDisplay || kl->maxKeycode < kl->minKeycode) return false;
    kl->mapping = XGetKeyboardMapping(gDisplay, static_cast<KeyCode>(kl->minKeycode),
                                      kl->maxKeycode - kl->minKeycode + 1, &kl->keysymsPerKeycode);
    if (!kl->modmap) kl->modmap = XGetModifierMapping(gDisplay);
    return kl->mapping != nullptr;
}

}  // namespace

bool KeyboardLayout::CheckMapping(const char* name) {
    // LoadMapping has to come first, since the tests after it use what it stores.
    if (!LoadMapping(this) || keysymsPerKeycode < 4 ||
        !MappingHasNationalColumns(mapping, maxKeycode - minKeycode + 1, keysymsPerKeycode)) {
        LogMessage("%s: key mapping is not in proper coding", name ? name : "");
        LogMessage(
            "   You might probably want to load a localized modmap before starting.\n"
            "   Alternatively, you can specify modmap file name in *.rar-orud*,\n"
            "   like this:   XmodmapMap=jcuken-koi8.xmm");
        return false;
    }
    return true;
}

// True means a usable map was there, even if no key had columns to swap.
bool KeyboardLayout::SwapColumns() {
    if (!LoadMapping(this) || keysymsPerKeycode < 4) return false;
    const int count = maxKeycode - minKeycode + 1;
    if (SwapMappingColumns(mapping, count, keysymsPerKeycode)) {
        XChangeKeyboardMapping(gDisplay, minKeycode, keysymsPerKeycode, mapping, count);
        if (modmap) XSetModifierMapping(gDisplay, modmap);
    }
    return true;
}

// True speaks of the file, not of the program: if the start fails, the result is still true and
// *pid is 0.
bool RunXmodmap(const char* name, pid_t* pid) {
    if (pid) *pid = 0;
    if (!name || !*name) return false;
    std::string file;
    if (name[0] == '/' || name[0] == '~' || name[0] == '$') {
        if (name[0] == '/') {
            file = name;
        } else {
            char* p = ExtractPathName(name);
            file = p ? p : "";
            delete[] p;
        }
        if (file.empty() || access(file.c_str(), R_OK) != 0) {
            LogMessage("Can't access to %s", name);
            return false;
        }
    } else {
        const std::string folders = XmmPath ? XmmPath : "";
        size_t start = 0;
        // The first folder with a readable file ends the search. Empty entries are skipped, so
        // "/a::/b" tries /a and then /b.
        while (file.empty() && start <= folders.size()) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const std::string folder = folders.substr(start, end - start);
            start = end + 1;
            if (folder.empty()) continue;
            char* expanded = ExtractPathName(folder.c_str());
            const std::string dir = expanded ? expanded : folder;
            delete[] expanded;
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), R_OK) == 0) file = candidate;
        }
        if (file.empty()) {
            LogMessage("Can't find image '%s'", name);
            return false;
        }
    }
    // xmodmap is a separate X client, so the requests made so far are processed before it changes
    // the keymap.
    if (gDisplay) XSync(gDisplay, False);
    // The caller goes on when the child ends (the reaper reports it).
    const char* argv[] = {"xmodmap", file.c_str(), nullptr};
    const pid_t child = SpawnProgram(argv);
    if (child < 0) LogMessage("execlp(%s) failed", "xmodmap");
    if (pid) *pid = child > 0 ? child : 0;
    return true;
}

namespace {

void SelectOn(Window w, bool pressOnly, int depth) {
    if (depth > 64) return;
    XWindowAttributes a;
    {
        // A window may vanish between being listed and being asked about; the trap takes that
        // error and the window is skipped.
        XErrorTrap trap(gDisplay);
        if (!XGetWindowAttributes(gDisplay, w, &a)) return;
    }
    const long keys = KeyPressMask | KeyReleaseMask;
    const long wanted = (a.all_event_masks | a.do_not_propagate_mask) & (keys | PointerMotionMask);
    long add = wanted;
    // One key event among those wanted brings in both, or the press alone with pressOnly. A
    // release that the clients selected themselves stays in either case.
    if (wanted & keys) add |= pressOnly ? KeyPressMask : keys;
    if ((a.your_event_mask | add) != a.your_event_mask) {
        XErrorTrap trap(gDisplay);
        // XSelectInput replaces this client's mask, so the events already selected have to be
        // passed again.
        XSelectInput(gDisplay, w, a.your_event_mask | add);
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    {
        XErrorTrap trap(gDisplay);
        if (!XQueryTree(gDisplay, w, &root, &parent, &children, &n)) return;
    }
    for (unsigned i = 0; i < n; ++i) SelectOn(children[i], pressOnly, depth + 1);
    if (children) XFree(children);
}

}  // namespace

void SelectKeyEventsOnTree(Window window, bool pressOnly) {
    if (!gDisplay || !window) return;
    SelectOn(window, pressOnly, 0);
}
