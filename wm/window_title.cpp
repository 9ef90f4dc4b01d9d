/*
 * Fetches a window's title by trying up to four name properties until one gives text. The EWMH
 * names are copied as raw bytes, while the ICCCM names go through Xlib's conversion to the locale;
 * both are cut to a maximum length. In a KOI locale, text that is valid UTF-8 is then converted
 * with utf2koi.
 */
#include "wm/window_title.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "wm/atoms.h"
#include "wm/icccm_readers.h"
#include "wm/property_reader.h"
#include "zorcore/strings.h"

namespace {
// Titles longer than this are cut: no title bar or task button shows more.
constexpr size_t kMaxTitle = 4096;

// At most kMaxTitle bytes of text, cut at a character start.
size_t TitleBytes(const char* text, size_t n) {
    if (n <= kMaxTitle) return n;
    // Here text[n] is the first byte dropped. If it is a UTF-8 continuation byte, the cut moves
    // back to the start of that character: with a two-byte character at 4095 and 4096, n becomes
    // 4095 and both bytes go.
    n = kMaxTitle;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

char* EwmhName(Window w, Atom property) {
    unsigned long n = 0;
    unsigned char* data = ReadPropertyData(w, property, &n, 8);
    if (!data) return nullptr;
    char* text = nullptr;
    // An empty name gives null, so the caller goes on to the next source. strnlen stops at a zero
    // byte within the data or at its end.
    if (n > 0 && data[0])
        text = strndup(
            reinterpret_cast<char*>(data),
            TitleBytes(reinterpret_cast<char*>(data), strnlen(reinterpret_cast<char*>(data), n)));
    XFree(data);
    return text;
}

// The text property in the locale's encoding; *failed when it has a value
// that cannot be converted.
char* IcccmName(Window w, bool icon, bool* failed) {
    XTextProperty tp{};
    const bool got = ReadTextProperty(w, icon ? XA_WM_ICON_NAME : XA_WM_NAME, &tp);
    if (!got || !tp.value || tp.nitems == 0) {
        // A property can exist with no items and still have an allocated value. This is not a
        // failure, so the search continues.
        if (tp.value) XFree(tp.value);
        return nullptr;
    }
    char** list = nullptr;
    int count = 0;
    char* text = nullptr;
    // A positive result counts the characters that could not be converted, and such text is still
    // used; only negative results are errors. Of several strings the first is taken.
    if (XmbTextPropertyToTextList(gDisplay, &tp, &list, &count) >= Success && list && count > 0 &&
        list[0]) {
        text = strndup(list[0], TitleBytes(list[0], std::strlen(list[0])));
    } else {
        *failed = true;
    }
    if (list) XFreeStringList(list);
    XFree(tp.value);
    return text;
}

// The name is matched anywhere and in either case, so "ru_RU.KOI8-R" counts.
bool LocaleIsKoi() {
    for (const char* p = gLocaleName; *p; ++p)
        if (strncasecmp(p, "koi", 3) == 0) return true;
    return false;
}
}  // namespace

char* GetWindowTitle(Window w, bool iconName, bool* kindMatched) {
    if (kindMatched) *kindMatched = false;
    if (!w) AssertFailed("util", 0);
    char* text = nullptr;
    bool failed = false;
    if (w && gDisplay) {
        // Sources in order; the first two are of the kind asked for.
        for (int i = 0; i < 4 && !text && !failed; ++i) {
            // With iconName false, rounds 0 and 1 read the window names and rounds 2 and 3 the
            // icon names; with true it is the reverse. Even rounds read EWMH, odd ones ICCCM. A
            // name that cannot be converted ends the search, and the title is then empty.
            bool wantIcon = (i < 2) == iconName;
            bool ewmh = (i % 2) == 0;
            if (ewmh)
                text = EwmhName(w, wantIcon ? XA_NET_WM_ICON_NAME : XA_NET_WM_NAME);
            else
                text = IcccmName(w, wantIcon, &failed);
            if (text && kindMatched) *kindMatched = i < 2;
        }
    }
    if (!text) {
        if (kindMatched) *kindMatched = false;
        return strdup("");
    }
    // Text that is not valid UTF-8 is left alone, since an ICCCM name is already in the locale's
    // encoding.
    if (LocaleIsKoi() && isValidUtf8(text)) {
        size_t size = std::strlen(text) * 2 + 1;
        char* koi = static_cast<char*>(std::malloc(size));
        if (koi && utf2koi(text, koi, size)) {
            std::free(text);
            return koi;
        }
        // Reached when the allocation or the conversion failed; the unconverted text is then
        // returned.
        std::free(koi);
    }
    return text;
}
