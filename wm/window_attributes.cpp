// Application attributes of a window: matching a window against the
// records of the configuration, the tray decision and the window-property
// text handed to the window-properties editor.
#include "wm/window_attributes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "config/app_attributes.h"
#include "config/decor_theme.h"
#include "config/opacity.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/image_factory.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/ewmh_state.h"
#include "wm/icccm_readers.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"
#include "wm/window_title.h"

namespace {
// Bits that the client's own properties give; a record never takes them.
constexpr uint64_t kClientBits = WF_TRANSIENT | WF_TAKE_FOCUS | WF_SHAPED | WF_MODAL |
                                 WF_FULLSCREEN | WF_DESKTOP_TYPE | WF_DELETE_WINDOW;

// The part of the first WM_COMMAND word after its last '/', or null.
char* ProgramName(Window w) {
    // For "/usr/bin/xterm" the result is "xterm". It is a copy the caller releases with free(),
    // because the word list itself is freed here.
    if (!gDisplay || !w) return nullptr;
    char** argv = nullptr;
    int argc = 0;
    const bool ok = ReadCommand(w, &argv, &argc);
    char* result = nullptr;
    if (ok && argv && argc > 0 && argv[0] && argv[0][0]) {
        const char* slash = std::strrchr(argv[0], '/');
        result = strdup(slash ? slash + 1 : argv[0]);
    }
    if (argv) XFreeStringList(argv);
    return result;
}

// The order of the keys is their priority: the first one with a record wins. Null and empty keys
// are skipped, so callers may pass names the window does not have.
AppAttributes* FindRecord(std::initializer_list<const char*> keys) {
    if (!gAppAttrHash) return nullptr;
    for (const char* k : keys)
        if (k && *k)
            if (AppAttributes* a = gAppAttrHash->Find(k)) return a;
    return nullptr;
}

// Names read by the map request for the window about to be managed.
struct OfferedNames {
    Window window = 0;
    char* title = nullptr;
    char* resName = nullptr;
    char* resClass = nullptr;
    void Clear() {
        std::free(title);
        if (resName) XFree(resName);
        if (resClass) XFree(resClass);
        *this = OfferedNames{};
    }
};
OfferedNames gOffered;

bool HasOneWindowItem(Window w, Atom property) {
    PropertyReply r;
    return property != None && GetPropertyReply(w, property, 0, 1, XA_WINDOW, false, &r) &&
           r.data && r.type == XA_WINDOW && r.format == 32 && r.count == 1;
}
}  // namespace

// The low byte holds the decoration bits and keeps those set in both words. Above it, a record
// found by the window's own keys replaces all but the client bits, while the "*" record only adds.
// With f = 0x10F, m = 0x23C and ownKey false, the low byte becomes 0x0C and the rest 0x300, so the
// result is 0x30C.
uint64_t MergeAttributeMask(uint64_t f, uint64_t m, bool ownKey) {
    const uint64_t deco = m & f & 0xFF;
    if (ownKey) return deco | (m & ~uint64_t{0xFF}) | (f & kClientBits);
    return deco | ((f | m) & ~uint64_t{0xFF});
}

// Reads name, res_name, res_class and program as search keys, so these must be filled in first, as
// FindWinProps does. The merged word is cut to its low 32 bits.
AppAttributes* MatchAttributeRecord(Lumo* l) {
    if (AppAttributes* a = FindRecord({l->name, l->res_name, l->res_class, l->program})) {
        l->flags = MergeAttributeMask(l->flags, a->mask, true) & 0xFFFFFFFFu;
        return a;
    }
    AppAttributes* a = FindRecord({"*"});
    if (!a || l->HasFlag(WF_TRANSIENT) || l->HasFlag(WF_MODAL)) return nullptr;
    l->flags = MergeAttributeMask(l->flags, a->mask, false) & 0xFFFFFFFFu;
    return a;
}

// There is one slot: a new offer frees the strings of one that was never claimed, so the same
// pointers must not be offered twice.
void OfferWindowNames(Window w, char* title, char* resName, char* resClass) {
    gOffered.Clear();
    gOffered = OfferedNames{w, title, resName, resClass};
}

void Lumo::FindWinProps() {
    if (!client || client == gRoot) return;
    if (res_name) XFree(res_name);
    if (res_class) XFree(res_class);
    res_name = res_class = nullptr;
    const bool offered = gOffered.window == client && gOffered.title;
    if (offered) {
        // Read a moment ago by the map request, inside the same server grab.
        std::free(name);
        name = gOffered.title;
        res_name = gOffered.resName;
        res_class = gOffered.resClass;
        // Emptied without Clear, which would free the strings this window has just taken over.
        gOffered = OfferedNames{};
    } else {
        gOffered.Clear();
        ReadName();
    }
    if (!offered && gDisplay && !clientLost) {
        XClassHint hint{nullptr, nullptr};
        if (ReadClassHint(client, &hint)) {
            res_name = hint.res_name;
            res_class = hint.res_class;
        }
    }
    std::free(program);
    program = clientLost ? nullptr : ProgramName(client);

    AppAttributes* a = MatchAttributeRecord(this);
    if (!a) {
        // geometry may still point into a record found earlier, and the three flags would claim
        // values that no record gives.
        geometry = nullptr;
        ResetFlags(WF_GEOMETRY | WF_OPACITY | WF_SHADOW);
    } else {
        // Icons named by the attributes load once into the record; one that
        // cannot be loaded leaves the window its own icons.
        if (HasFlag(WF_LARGE_IMG)) {
            if (!a->largeImage && a->largeImageName)
                a->largeImage = LoadIconImage(a->largeImageName, gSwitcherTimer, IconSize,
                                              "Applications", false);
            if (!a->largeImage) {
                // With the flag cleared, RefreshIcons rebuilds this icon from the client's own
                // data instead of leaving it fixed.
                ResetFlags(WF_LARGE_IMG);
            } else {
                ReleaseImage(largeImage);
                // The record keeps its image for other windows; this one gets a duplicate that it
                // can release on its own.
                largeImage = a->largeImage->Duplicate();
            }
        }
        if (HasFlag(WF_SMALL_IMG)) {
            if (!a->smallImage && a->smallImageName)
                a->smallImage =
                    LoadIconImage(a->smallImageName, gTimer, IconSizeSmall, "Applications", false);
            if (!a->smallImage) {
                ResetFlags(WF_SMALL_IMG);
            } else {
                ReleaseImage(smallImage);
                smallImage = a->smallImage->Duplicate();
            }
        }
        // This is a pointer into the record, not a copy, so the record has to live as long as the
        // window uses it; opacity and shadow are copied.
        if (HasFlag(WF_GEOMETRY)) geometry = &a->geometry;
        if (HasFlag(WF_OPACITY)) attrOpacity = a->opacity;
        if (HasFlag(WF_SHADOW)) shadow = a->shadow;
    }
    // On top wins when both flags are set. Removing before inserting keeps the window in the list
    // once when this runs again. With neither flag, the list and the stacking state stay as they
    // are.
    if (HasFlag(WF_ONTOP)) {
        ResetFlags(WF_ONBOTTOM);
        gDesktop.onTopWindows.Remove(this);
        gDesktop.onTopWindows.InsertTail(this);
        SetStackingState(this, 0x200);
    } else if (HasFlag(WF_ONBOTTOM)) {
        ResetFlags(WF_ONTOP);
        gDesktop.onTopWindows.Remove(this);
        SetStackingState(this, 0x400);
    }
}

// The two tray properties decide first, then a transient hint for a window other than the root
// rules the tray out, and only after that are the records asked. The "*" record is not among the
// keys.
bool IsTrayWindow(Window w, const char* title, const char* resName, const char* resClass,
                  const char* program) {
    if (!gDisplay || !w) return false;
    if (HasOneWindowItem(w, XA_ZOR_QT5_TRAY_ICON)) return true;
    if (HasOneWindowItem(w, XA_KDE_NET_WM_SYSTEM_TRAY_WINDOW_FOR)) return true;
    Window owner = 0;
    if (ReadTransientForHint(w, &owner) && owner != gRoot) return false;
    if (!gAppAttrHash) return false;

    char* ownTitle = title ? nullptr : GetWindowTitle(w, false, nullptr);
    XClassHint hint{nullptr, nullptr};
    // Read only when both class texts are missing; if one was passed, the other stays null, so
    // passed and read texts are not mixed.
    if (!resName && !resClass) ReadClassHint(w, &hint);
    const char* t = title ? title : ownTitle;
    const char* n = resName || resClass ? resName : hint.res_name;
    const char* c = resName || resClass ? resClass : hint.res_class;
    AppAttributes* a = FindRecord({t, n, c});
    bool answer = false;
    // A record found by title or class settles the answer even without the tray bit; the program
    // name is tried only when there is none.
    if (a) {
        answer = (a->mask & WF_TRAY_INDICATOR) != 0;
    } else {
        char* ownProgram = program ? nullptr : ProgramName(w);
        const char* p = program ? program : ownProgram;
        if (p) a = FindRecord({p});
        answer = a && (a->mask & WF_TRAY_INDICATOR) != 0;
        std::free(ownProgram);
    }
    std::free(ownTitle);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return answer;
}

// The result is an array from new[], which the caller has to release with delete[].
char* Lumo::GetWinPropString() const {
    uint64_t f = flags;
    if (gDecorTheme && (f & WF_BORDER)) f |= WF_BORDER_EDGE;
    AppAttributes* a = FindRecord({name, res_name, res_class, "*"});
    std::string text;
    for (const AppAttrEntry& e : gAppAttrTable) {
        if (e.mask & (kAppAttrGeometry | kAppAttrSmallImg | kAppAttrLargeImg | kAppAttrOpacity |
                      kAppAttrShadow))
            continue;
        const bool any = (e.mask & f) != 0;
        // Kind 0 names are written when one of their bits is set, kind 1 names when none is.
        if ((e.kind == 0 && !any) || (e.kind == 1 && any)) {
            text += e.name;
            text += ", ";
        }
    }
    char numbers[64];
    // A frame of 800 x 600 at (10, -5) gives 800x600+10+-5. Four numbers of at most 11 characters
    // and three separators make 47, so the cut at 48 loses nothing.
    std::snprintf(numbers, sizeof numbers, "%dx%d+%d+%d", static_cast<int>(frameRect.width),
                  static_cast<int>(frameRect.height), frameRect.x, frameRect.y);
    numbers[48] = '\0';
    text += "GEOMETRY=\"";
    text += numbers;
    text += "\", ";
    if (a) {
        if (a->smallImageName && (f & WF_SMALL_IMG))
            text += std::string(",SMALL_IMG=\"") + a->smallImageName + "\", ";
        if (a->largeImageName && (f & WF_LARGE_IMG))
            text += std::string(",LARGE_IMG=\"") + a->largeImageName + "\", ";
        if (f & WF_OPACITY) {
            char percent[32];
            FormatOpacity(a->opacity, percent, sizeof percent);
            text += std::string(",OPACITY=\"") + percent + "\", ";
        }
        if (f & WF_SHADOW) {
            char s[48];
            std::snprintf(s, sizeof s, "SHADOW=\"%u\", ", static_cast<unsigned>(a->shadow));
            text += s;
        }
    }
    // Each piece ends in a comma and a space, which are dropped after the last one.
    if (!text.empty() && text.back() == ' ') {
        text.pop_back();
        if (!text.empty() && text.back() == ',') text.pop_back();
    }
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}
