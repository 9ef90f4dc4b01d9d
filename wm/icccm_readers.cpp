/*
 * Fetches window properties with GetPropertyReply and turns their raw items into the structures
 * and lists that Xlib callers expect. Readers of a fixed type check the type and format of the
 * reply before decoding it, while ReadTextProperty takes any type and leaves that check to its
 * callers, as ReadCommand does. Text and lists leave here as memory owned by the caller, either
 * newly allocated or taken out of the reply with Release.
 */
#include "wm/icccm_readers.h"

#include <X11/Xatom.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "wm/atoms.h"
#include "wm/property_reader.h"

namespace {
// Lengths Xlib asks for (in 32-bit units).
constexpr long kTextLength = 1000000L;
// Counted in 32-bit units, so this allows 32768 bytes.
constexpr long kClassLength = 8192L;  // BUFSIZ
// Full length of WM_HINTS. The last item, the window group, may be absent, so 8 items are accepted
// as well.
constexpr int kHintsItems = 9;
constexpr int kSizeItems = 18;
// The shorter layout of the size hints, which ends after the aspect ratios and has no base size or
// gravity.
constexpr int kOldSizeItems = 15;

// Values of 32-bit items as Xlib's decoders take them: the low 32 bits,
// sign-extended.
int Int32(long v) { return static_cast<int>(static_cast<int32_t>(v)); }
}  // namespace

// The record is emptied before the request, so after a failure value is null and a caller may test
// and free it without looking at the result.
bool ReadTextProperty(Window w, Atom property, XTextProperty* tp) {
    if (!tp) return false;
    *tp = XTextProperty{nullptr, None, 0, 0};
    PropertyReply r;
    if (!GetPropertyReply(w, property, 0, kTextLength, AnyPropertyType, false, &r)) return false;
    tp->encoding = r.type;
    tp->format = r.format;
    tp->nitems = r.count;
    tp->value = r.Release();
    return true;
}

bool ReadClassHint(Window w, XClassHint* hint) {
    if (!hint) return false;
    PropertyReply r;
    if (!GetPropertyReply(w, XA_WM_CLASS, 0, kClassLength, XA_STRING, false, &r) || !r.data ||
        r.type != XA_STRING || r.format != 8)
        return false;
    const char* data = reinterpret_cast<const char*>(r.data);
    const size_t n = r.count;
    // Both strings lie in one buffer, each ended by a NUL. For "xterm", NUL, "XTerm", NUL, n is 12
    // and nameLen 5; the class starts at offset 6 with 6 bytes left, so classLen is 5. The bounded
    // search also copes with a missing last NUL.
    const size_t nameLen = strnlen(data, n);
    // Without a NUL in the data the class is empty.
    const char* cls = nameLen < n ? data + nameLen + 1 : "";
    const size_t classLen = nameLen < n ? strnlen(cls, n - nameLen - 1) : 0;
    char* name = static_cast<char*>(std::malloc(nameLen + 1));
    char* klass = static_cast<char*>(std::malloc(classLen + 1));
    // The hint is written only after both allocations succeed, so a failure leaves it untouched;
    // free accepts the one that is null.
    if (!name || !klass) {
        std::free(name);
        std::free(klass);
        return false;
    }
    std::memcpy(name, data, nameLen);
    name[nameLen] = '\0';
    std::memcpy(klass, cls, classLen);
    klass[classLen] = '\0';
    hint->res_name = name;
    hint->res_class = klass;
    return true;
}

bool ReadTransientForHint(Window w, Window* owner) {
    if (owner) *owner = None;
    PropertyReply r;
    if (!GetPropertyReply(w, XA_WM_TRANSIENT_FOR, 0, 1, XA_WINDOW, false, &r) || !r.data ||
        r.type != XA_WINDOW || r.format != 32 || r.count == 0)
        return false;
    // Xlib delivers format 32 items as an array of long, even where long has 64 bits, so the data
    // must be read through a long pointer.
    if (owner) *owner = static_cast<Window>(*reinterpret_cast<const long*>(r.data));
    return true;
}

XWMHints* ReadWMHints(Window w) {
    PropertyReply r;
    if (!GetPropertyReply(w, XA_WM_HINTS, 0, kHintsItems, XA_WM_HINTS, false, &r) || !r.data ||
        r.type != XA_WM_HINTS || r.format != 32 || r.count < kHintsItems - 1)
        return nullptr;
    const long* p = reinterpret_cast<const long*>(r.data);
    XWMHints* h = XAllocWMHints();
    if (!h) return nullptr;
    h->flags = p[0];
    h->input = p[1] ? True : False;
    h->initial_state = Int32(p[2]);
    h->icon_pixmap = static_cast<Pixmap>(p[3]);
    h->icon_window = static_cast<Window>(p[4]);
    // Icon positions can be negative: an item with the low bits 0xFFFFFFFF becomes -1 whatever the
    // upper half of the long holds.
    h->icon_x = Int32(p[5]);
    h->icon_y = Int32(p[6]);
    h->icon_mask = static_cast<Pixmap>(p[7]);
    h->window_group = r.count >= kHintsItems ? static_cast<XID>(p[8]) : 0;
    return h;
}

bool ReadWMNormalHints(Window w, XSizeHints* hints, long* supplied) {
    if (!hints || !supplied) return false;
    PropertyReply r;
    // A reply of 15 to 17 items is read as the short layout; fewer than 15 fail before hints or
    // supplied is written.
    if (!GetPropertyReply(w, XA_WM_NORMAL_HINTS, 0, kSizeItems, XA_WM_SIZE_HINTS, false, &r) ||
        !r.data || r.type != XA_WM_SIZE_HINTS || r.count < kOldSizeItems || r.format != 32)
        return false;
    const long* p = reinterpret_cast<const long*>(r.data);
    hints->flags = p[0];
    hints->x = Int32(p[1]);
    hints->y = Int32(p[2]);
    hints->width = Int32(p[3]);
    hints->height = Int32(p[4]);
    hints->min_width = Int32(p[5]);
    hints->min_height = Int32(p[6]);
    hints->max_width = Int32(p[7]);
    hints->max_height = Int32(p[8]);
    hints->width_inc = Int32(p[9]);
    hints->height_inc = Int32(p[10]);
    hints->min_aspect.x = Int32(p[11]);
    hints->min_aspect.y = Int32(p[12]);
    hints->max_aspect.x = Int32(p[13]);
    hints->max_aspect.y = Int32(p[14]);
    *supplied = USPosition | USSize | PAllHints;
    if (r.count >= kSizeItems) {
        hints->base_width = Int32(p[15]);
        hints->base_height = Int32(p[16]);
        hints->win_gravity = Int32(p[17]);
        *supplied |= PBaseSize | PWinGravity;
    }
    // Drops flags for fields the property was too short to carry. With 15 items, PMinSize |
    // PBaseSize becomes PMinSize, and the base size and gravity fields keep what the caller had in
    // them.
    hints->flags &= *supplied;
    return true;
}

bool ReadWMProtocols(Window w, Atom** protocols, int* count) {
    if (!protocols || !count) return false;
    PropertyReply r;
    // Atom is an unsigned long, the same size as the items delivered, so the buffer is handed over
    // as the list without a copy.
    if (!GetPropertyReply(w, XA_WM_PROTOCOLS, 0, kTextLength, XA_ATOM, false, &r) ||
        r.type != XA_ATOM || r.format != 32)
        return false;
    *count = static_cast<int>(r.count);
    *protocols = reinterpret_cast<Atom*>(r.Release());
    return true;
}

bool ReadCommand(Window w, char*** argv, int* argc) {
    if (!argv || !argc) return false;
    XTextProperty tp{};
    if (!ReadTextProperty(w, XA_WM_COMMAND, &tp)) return false;
    // ReadTextProperty accepts any type, so the check is made here, and the value already taken
    // must be freed on rejection.
    if (tp.encoding != XA_STRING || tp.format != 8) {
        if (tp.value) XFree(tp.value);
        return false;
    }
    // The final NUL of a command line ends it, it starts no empty word.
    if (tp.nitems && tp.value[tp.nitems - 1] == '\0') tp.nitems--;
    char** list = nullptr;
    int n = 0;
    // The words are copied into a list of their own, so the property value can be freed before the
    // result is looked at.
    const bool ok = XTextPropertyToStringList(&tp, &list, &n) != 0;
    if (tp.value) XFree(tp.value);
    if (!ok) return false;
    *argv = list;
    *argc = n;
    return true;
}
