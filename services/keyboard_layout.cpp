/*
 * Switches keyboard layouts by locking XKB groups or, where XKB state events cannot be had, by
 * swapping keysym columns of the installed keymap. The constructor picks the mode: with XKB it
 * fetches the keyboard description and the layout names before it sets the first group; otherwise
 * it parses the toggle keys and may start xmodmap. In that case the column setup ends later, in
 * the child-end callback, and until then combosEnabled stays false. GroupCount and SetGroup then
 * follow whichever mode is in force.
 */
#include "services/keyboard_layout.h"

#include <X11/Xatom.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"

KeyboardLayout* gKeyboardLayout = nullptr;

namespace {

constexpr const char* kServerConfig = "/etc/X11/xorg.conf";

void ToggleLayoutCB() {
    KeyboardLayout* kl = gKeyboardLayout;
    if (!kl || !kl->combosEnabled) return;
    // Any group other than baseLayout leads back to baseLayout: with the defaults, 0 gives 1 and 1
    // gives 0.
    kl->currentGroup = static_cast<uint32_t>(
        static_cast<int32_t>(kl->currentGroup) == kl->baseLayout ? kl->altLayout : kl->baseLayout);
}

// Walks the virtual modifier names for "NumLock" and has Xlib translate that bit to real
// modifiers: a match at index 4 asks for 1 << 4 = 0x10. A result of 0 tells the callers to leave
// the server alone.
unsigned NumLockMask(XkbDescPtr xkb) {
    if (!xkb || !xkb->names || !gDisplay) return 0;
    for (int i = 0; i < XkbNumVirtualMods; ++i) {
        const Atom a = xkb->names->vmods[i];
        if (a == None) continue;
        char* name = XGetAtomName(gDisplay, a);
        const bool match = name && std::strcmp(name, "NumLock") == 0;
        if (name) XFree(name);
        if (!match) continue;
        unsigned mask = 0;
        if (!XkbVirtualModsToReal(xkb, 1u << i, &mask)) return 0;
        return mask;
    }
    return 0;
}

}  // namespace

// A value "evdev\0pc105\0us,ru\0" gives the parts "evdev", "pc105" and "us,ru", so names becomes
// "us", "ru" and the result is 2. A third string that is present but empty gives 0, not -1.
int ParseLayoutNames(const unsigned char* data, size_t length, std::string names[4]) {
    // The NUL-separated strings; a last one without its NUL still counts.
    std::string parts[5];
    int count = 0;
    size_t start = 0;
    while (count < 5 && start < length) {
        const void* nul = std::memchr(data + start, '\0', length - start);
        const size_t end =
            nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - data) : length;
        parts[count++].assign(reinterpret_cast<const char*>(data + start), end - start);
        start = end + 1;
    }
    if (count < 3) return -1;
    int n = 0;
    const std::string& layouts = parts[2];
    size_t p = 0;
    while (n < 4 && p <= layouts.size()) {
        size_t comma = layouts.find(',', p);
        if (comma == std::string::npos) comma = layouts.size();
        // Empty entries take no slot, so "us,,ru" puts "ru" at index 1.
        if (comma > p) names[n++] = layouts.substr(p, comma - p);
        p = comma + 1;
    }
    return n;
}

KeyboardLayout::KeyboardLayout() {
    Display* dpy = gDisplay;
    if (!dpy) return;
    // Both calls below read and overwrite these: the versions compiled against go in, those found
    // come out.
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    int opcode = 0, error = 0;
    bool xkbOk = false;
    if (!XkbLibraryVersion(&major, &minor)) {
        LogMessage("Incompatible  Xlib XKB extension v.%d.%d!=%d.%d - try to rebuild this program",
                   major, minor, 1, 0);
    } else if (!XkbQueryExtension(dpy, &opcode, &xkbEventBase, &error, &major, &minor)) {
        LogMessage("Incompatible or disabled X server XKB extension - check X server");
    } else {
        xkbOk = true;
    }
    if (xkbOk) {
        useXkb = XkbSelectEventDetails(dpy, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                                       XkbGroupStateMask);
        xkb = XkbGetMap(dpy, 0x7F, XkbUseCoreKbd);
        if (!xkb) {
            LogMessage("XkbGetMap() failed");
        } else {
            // The names must be in the description before SetNumLock, which finds its modifier
            // through them.
            XkbGetNames(dpy, XkbVirtualModNamesMask, xkb);
            if (numLockOn) SetNumLock(xkb, true);
            // Must precede SetGroup, which refuses a group not below nameCount.
            layoutNamesToApply = ReadLayoutNames();
            SetGroup(currentGroup);
        }
        // The event selection decides the mode, not the map: without it the column mode starts
        // even if a description was fetched.
        if (useXkb) return;
    }

    StartColumnMode();
}

void KeyboardLayout::ApplyLayoutNames() {
    if (!layoutNamesToApply) return;
    layoutNamesToApply = false;
    ExecCommand("setxkbmap", nullptr, true, false);
    fprintf(stderr, "dar-od: 'setxkbmap' called to apply layout for der-urav, etc.\n");
}

void KeyboardLayout::StartColumnMode() {
    // Column mode: the keymap's national columns are swapped by dar-od.
    ReadXkbToggleOption(kServerConfig, toggleTexts);
    firstToggleAccepted = false;
    for (int i = 0; i < 4; ++i) {
        if (combos[i].Parse(toggleTexts[i].c_str())) {
            combos[i].action = ToggleLayoutCB;
            if (i == 0) firstToggleAccepted = true;
        }
    }
    if (XmodmapMap && std::strcmp(XmodmapMap, "current") != 0) {
        pid_t pid = 0;
        if (!RunXmodmap(XmodmapMap, &pid)) {
            // A file that was not found leaves XmodmapMap null, and the keymap already in the
            // server is checked instead.
            free(XmodmapMap);
            XmodmapMap = nullptr;
        } else if (pid > 0 && WatchChild(pid, OnXmodmapEnd, this)) {
            // The map is checked once xmodmap has loaded it.
            xmodmapPid = pid;
            // OnXmodmapEnd goes on from here. If xmodmap did not start or cannot be watched, no
            // callback would come, so the check runs at once below.
            return;
        }
    } else if (XmodmapMap) {
        free(XmodmapMap);
        XmodmapMap = nullptr;
    }
    FinishColumnMode();
}

void KeyboardLayout::OnXmodmapEnd(pid_t, int, void* data) {
    auto* kl = static_cast<KeyboardLayout*>(data);
    // The child is gone, so the destructor must not unwatch this pid.
    kl->xmodmapPid = 0;
    kl->FinishColumnMode();
    // The windows that are there by now are served too.
    if (kl->keyEventsOnAllWindows) SelectKeyEventsOnTree(gRoot, false);
}

void KeyboardLayout::FinishColumnMode() {
    if (!gDisplay) return;
    // CheckMapping loads the map for this keycode range, so the range has to be known first.
    XDisplayKeycodes(gDisplay, &minKeycode, &maxKeycode);
    combosEnabled = CheckMapping(XmodmapMap ? XmodmapMap : "current");
    keyEventsOnAllWindows = combosEnabled;
    if (combosEnabled) {
        const bool shown = firstToggleAccepted;
        fprintf(stderr,
                "Keymap was installed and 1,2<->3,4 column switching by %s %s %s %s will be used "
                "instead of XKB extension\n",
                shown ? toggleTexts[0].c_str() : "", shown ? toggleTexts[1].c_str() : "",
                shown ? toggleTexts[2].c_str() : "", shown ? toggleTexts[3].c_str() : "");
    }
}

KeyboardLayout::~KeyboardLayout() {
    // The watch holds a pointer to this object; left in place, it would call back into freed
    // memory.
    if (xmodmapPid > 0) UnwatchChild(xmodmapPid);
    for (char*& n : names) {
        free(n);
        n = nullptr;
    }
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
    if (mapping) XFree(mapping);
    if (modmap) XFreeModifiermap(modmap);
}

int KeyboardLayout::GroupCount() const {
    if (combosEnabled) return 2;
    if (useXkb || xkb) return nameCount;
    return 0;
}

// The comparison is made in 64 bits, so a huge unsigned group is refused and does not turn
// negative.
void KeyboardLayout::SetGroup(uint32_t group) {
    if (static_cast<int64_t>(group) >= GroupCount()) return;
    if (combosEnabled) {
        // A swap is its own reverse: done for the group already current, it would bring up the
        // other one.
        if (group != currentGroup) SwapColumns();
        currentGroup = group;
        return;
    }
    if (!gDisplay || !XkbLockGroup(gDisplay, XkbUseCoreKbd, group)) return;
    currentGroup = group;
}

// The old names go first, so a failed read leaves nameCount at 0 rather than stale names.
bool KeyboardLayout::ReadLayoutNames() {
    for (char*& n : names) {
        free(n);
        n = nullptr;
    }
    nameCount = 0;
    if (!gDisplay) return false;
    const Atom atom = XInternAtom(gDisplay, "_XKB_RULES_NAMES", True);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool ok = false;
    if (atom != None) {
        XErrorTrap trap(gDisplay);
        // The length counts 32-bit units, so up to 4096 bytes are read; a longer value leaves
        // after above 0 and is refused.
        ok = XGetWindowProperty(gDisplay, gRoot, atom, 0, 1024, False, XA_STRING, &type, &format,
                                &items, &after, &data) == Success &&
             after == 0 && type == XA_STRING && format == 8;
    }
    if (!ok) {
        if (data) XFree(data);
        LogMessage(
            "Failed to fetch kb layouts from root window: unavalable/wrong property "
            "_XKB_RULES_NAMES, atom=%d",
            static_cast<int>(atom));
        return false;
    }
    std::string parsed[4];
    const int n = ParseLayoutNames(data, items, parsed);
    XFree(data);
    if (n < 0) return false;
    for (int i = 0; i < n; ++i) names[i] = strdup(parsed[i].c_str());
    nameCount = n;
    return true;
}

bool SetNumLock(XkbDescPtr xkb, bool on) {
    const unsigned mask = NumLockMask(xkb);
    if (!mask) return false;
    XkbLockModifiers(gDisplay, XkbUseCoreKbd, mask, on ? mask : 0);
    return true;
}

// Goes by the modifiers locked in the server at this moment, not by a remembered setting.
bool ToggleNumLock(XkbDescPtr xkb) {
    const unsigned mask = NumLockMask(xkb);
    if (!mask) return false;
    XkbStateRec state;
    if (XkbGetState(gDisplay, XkbUseCoreKbd, &state) != Success) return false;
    XkbLockModifiers(gDisplay, XkbUseCoreKbd, mask, (state.locked_mods & mask) ? 0 : mask);
    return true;
}
