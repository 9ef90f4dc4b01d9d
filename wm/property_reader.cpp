#include "wm/property_reader.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/shape.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/x_error_trap.h"
#include "widgets/image_factory.h"
#include "wm/atoms.h"

namespace {
// Properties larger than this (in 32-bit units) are refused: no client has
// a reason to set one, and reading it would only cost memory.
constexpr long kMaxUnits = 4 * 1024 * 1024;
// The whole property of ReadWindowProperty read in pieces: anything above
// this is refused (a client could claim any length).
constexpr unsigned long kMaxPropertyBytes = 64ul << 20;

size_t ItemSize(int format) {
    return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
}

// The batch of the live PropertyPrefetch.
struct Prefetched {
    Atom atom;
    xcb_get_property_reply_t* reply;  // null: absent or not readable
};
Window gPrefetchWindow = 0;
std::vector<Prefetched> gPrefetched;
// The properties asked for while a window was being managed.
std::vector<Atom> gLearnedAtoms;
// The window's attributes and geometry from the same batch; null when the
// window was gone. The event mask is ours and follows what we select.
xcb_get_window_attributes_reply_t* gPrefetchAttributes = nullptr;
xcb_get_geometry_reply_t* gPrefetchGeometry = nullptr;
long gPrefetchEventMask = 0;
// The icon read sent with the batch (its sequence number; 0: none), once
// an icon was asked for while a window was being managed.
unsigned gPrefetchIcon = 0;
bool gLearnedIcon = false;
// The SHAPE extension's QueryExtents of the window (no xcb binding of the
// extension is used: the request is one window id).
xcb_extension_t gShapeExtension = {"SHAPE", 0};
struct ShapeExtentsReply {
    uint8_t responseType, pad0;
    uint16_t sequence;
    uint32_t length;
    uint8_t boundingShaped, clipShaped, pad1[2];
    int16_t boundingX, boundingY;
    uint16_t boundingWidth, boundingHeight;
    int16_t clipX, clipY;
    uint16_t clipWidth, clipHeight;
};
ShapeExtentsReply* gPrefetchShape = nullptr;
// The answers of the live ShapeQueryBatch: 1 shaped, 0 not, -1 failed.
bool gShapeBatchLive = false;
std::unordered_map<Window, int8_t> gShapeBatch;

void DropAttributes() {
    std::free(gPrefetchAttributes);
    std::free(gPrefetchGeometry);
    gPrefetchAttributes = nullptr;
    gPrefetchGeometry = nullptr;
}

// Sends SHAPE QueryExtents; 0 when the server has no SHAPE.
unsigned SendShapeQueryExtents(xcb_connection_t* c, xcb_window_t w) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &gShapeExtension);
    if (!ext || !ext->present) return 0;
    static const xcb_protocol_request_t request = {2, &gShapeExtension, 5 /* QueryExtents */, 0};
    // The header (opcodes and length) is filled in by xcb.
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint32_t window;
    } body = {0, 0, 0, w};
    struct iovec parts[4];
    parts[2].iov_base = &body;
    parts[2].iov_len = sizeof body;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    return xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &request);
}

// Properties that only the client sets: the window manager never writes
// them, so the batch copy stays the value for the whole manage and may be
// served as often as it is asked for. Any other property is served once.
bool ClientOwned(Atom a) {
    return a == XA_WM_NAME || a == XA_WM_ICON_NAME || a == XA_WM_CLASS ||
           a == XA_WM_TRANSIENT_FOR || a == XA_WM_HINTS || a == XA_WM_NORMAL_HINTS ||
           a == XA_WM_COMMAND || a == XA_WM_CLIENT_MACHINE || a == XA_WM_PROTOCOLS ||
           a == XA_WM_CLIENT_LEADER || a == XA_WM_WINDOW_ROLE || a == XA_NET_WM_NAME ||
           a == XA_NET_WM_ICON_NAME || a == XA_NET_WM_PID || a == XA_NET_WM_WINDOW_TYPE ||
           a == XA_MOTIF_WM_HINTS || a == XA_NET_WM_USER_TIME || a == XA_NET_WM_USER_TIME_WINDOW ||
           a == XA_NET_STARTUP_ID || a == XA_NET_WM_STRUT || a == XA_NET_WM_STRUT_PARTIAL ||
           a == XA_ZOR_QT5_TRAY_ICON || a == XA_KDE_NET_WM_SYSTEM_TRAY_WINDOW_FOR ||
           // Written by the window manager only through SetNetWmState, which
           // drops the batch copy (NotePropertyWritten).
           a == XA_NET_WM_STATE;
}

Visual* VisualOfId(VisualID id) {
    for (int s = 0; s < ScreenCount(gDisplay); ++s) {
        Screen* sc = ScreenOfDisplay(gDisplay, s);
        for (int d = 0; d < sc->ndepths; ++d)
            for (int v = 0; v < sc->depths[d].nvisuals; ++v)
                if (sc->depths[d].visuals[v].visualid == id) return &sc->depths[d].visuals[v];
    }
    return nullptr;
}

// Serves a request from the batch, with XGetWindowProperty's results;
// false when the batch cannot answer it (the server is asked then).
bool ServeFromBatch(Window w, Atom property, long offset, long length, Atom type, bool deleteIt,
                    PropertyReply* r) {
    if (w != gPrefetchWindow || !w) return false;
    if (deleteIt || offset != 0 || length < 0) {
        // A deleting read changes the property: the batch copy is stale.
        for (auto& p : gPrefetched)
            if (p.atom == property && p.reply) {
                std::free(p.reply);
                p.reply = nullptr;
                p.atom = None;
            }
        return false;
    }
    for (auto& p : gPrefetched) {
        if (p.atom != property) continue;
        xcb_get_property_reply_t* rep = p.reply;
        const bool keep = ClientOwned(property);
        if (!keep) {
            p.atom = None;  // served once
            p.reply = nullptr;
        }
        // Frees the reply unless it stays in the batch.
        auto done = [&](bool result) {
            if (!keep) std::free(rep);
            return result;
        };
        if (!rep) return false;
        bool absent = rep->type == XCB_NONE;
        bool typeOk = type == AnyPropertyType || rep->type == type;
        const int format = rep->format;
        const size_t unit = format == 32 ? 4 : format == 16 ? 2 : 1;
        const size_t total = static_cast<size_t>(xcb_get_property_value_length(rep));
        if (!absent && ((format != 8 && format != 16 && format != 32) || rep->bytes_after != 0))
            return done(false);
        r->data = nullptr;
        r->type = rep->type;
        r->format = format;
        r->count = 0;
        r->after = 0;
        if (!absent && !typeOk) {
            // What the server answers for another type: the actual type and
            // format, no items, the whole length left over (Xlib still hands
            // out an empty, NUL-ended buffer).
            r->after = total;
            r->data = static_cast<unsigned char*>(std::calloc(1, 1));
            return done(r->data != nullptr);
        }
        if (!absent) {
            size_t want = static_cast<size_t>(length) * 4;
            size_t bytes = total < want ? total : want;
            size_t items = bytes / unit;
            r->after = total - items * unit;
            r->count = items;
            // Xlib's layout: longs for format 32, and a NUL after the data.
            size_t outBytes = items * ItemSize(format);
            auto* out = static_cast<unsigned char*>(std::malloc(outBytes + 1));
            if (!out) return done(false);
            const unsigned char* src =
                static_cast<const unsigned char*>(xcb_get_property_value(rep));
            if (format == 32) {
                for (size_t i = 0; i < items; ++i) {
                    // Sign-extended, as Xlib stores 32-bit items in longs.
                    int32_t v;
                    std::memcpy(&v, src + 4 * i, 4);
                    long l = static_cast<long>(v);
                    std::memcpy(out + i * sizeof(long), &l, sizeof(long));
                }
            } else if (format == 16) {
                for (size_t i = 0; i < items; ++i) {
                    uint16_t v;
                    std::memcpy(&v, src + 2 * i, 2);
                    short sv = static_cast<short>(v);
                    std::memcpy(out + i * sizeof(short), &sv, sizeof(short));
                }
            } else {
                std::memcpy(out, src, items);
            }
            out[outBytes] = 0;
            r->data = out;
        }
        return done(true);
    }
    // Not in the batch: learn it for the next window.
    bool known = false;
    for (Atom a : gLearnedAtoms) known = known || a == property;
    if (!known && gLearnedAtoms.size() < 64) gLearnedAtoms.push_back(property);
    return false;
}
// Whether the batch holds the whole property (or its absence) of a window
// for a reading that starts at its beginning.
bool BatchHoldsWhole(Window w, Atom property) {
    if (!w || w != gPrefetchWindow) return false;
    for (const auto& p : gPrefetched)
        if (p.atom == property) return p.reply && p.reply->bytes_after == 0;
    return false;
}
}  // namespace

namespace {
// The properties that managing any window reads, asked for from the first
// window on (the first window would otherwise wait for one round trip per
// property while the batch learns them). Others are learned as they come.
void SeedLearnedAtoms() {
    const Atom managed[] = {
        XA_NET_WM_PID,
        XA_NET_WM_NAME,
        XA_WM_NAME,
        XA_WM_CLASS,
        XA_ZOR_QT5_TRAY_ICON,
        XA_KDE_NET_WM_SYSTEM_TRAY_WINDOW_FOR,
        XA_WM_TRANSIENT_FOR,
        XA_WM_COMMAND,
        XA_NET_WM_STRUT_PARTIAL,
        XA_NET_WM_STRUT,
        XA_WM_HINTS,
        XA_WM_NORMAL_HINTS,
        XA_MOTIF_WM_HINTS,
        XA_NET_WM_WINDOW_TYPE,
        XA_NET_WM_STATE,
        XA_ZOR_WM_PID,
        XA_NET_WM_DESKTOP,
        XA_WM_PROTOCOLS,
        XA_WM_CLIENT_MACHINE,
        XA_WM_CLIENT_LEADER,
        XA_WM_WINDOW_ROLE,
        XA_NET_WM_ICON_NAME,
        XA_WM_ICON_NAME,
        XA_NET_WM_WINDOW_OPACITY,
        XA_NET_WM_USER_TIME_WINDOW,
        XA_NET_WM_USER_TIME,
    };
    for (Atom a : managed)
        if (a != None) gLearnedAtoms.push_back(a);
    gLearnedIcon = true;
}
}  // namespace

PropertyPrefetch::PropertyPrefetch(Window w) {
    if (!gDisplay || !w || gPrefetchWindow) return;
    xcb_connection_t* c = XGetXCBConnection(gDisplay);
    if (!c) return;
    active_ = true;
    if (gLearnedAtoms.empty() && !gLearnedIcon) SeedLearnedAtoms();
    gPrefetchWindow = w;
    const auto xw = static_cast<xcb_window_t>(w);
    xcb_get_window_attributes_cookie_t attrCookie = xcb_get_window_attributes(c, xw);
    xcb_get_geometry_cookie_t geomCookie = xcb_get_geometry(c, xw);
    const unsigned shapeSequence = gHasShape ? SendShapeQueryExtents(c, xw) : 0;
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(gLearnedAtoms.size());
    for (Atom a : gLearnedAtoms)
        cookies.push_back(xcb_get_property(c, 0, xw, static_cast<xcb_atom_t>(a),
                                           XCB_GET_PROPERTY_TYPE_ANY, 0,
                                           static_cast<uint32_t>(kMaxUnits)));
    // Sent last: its reply (possibly large) is only taken when it is used.
    if (gLearnedIcon) gPrefetchIcon = SendNetWmIconRequest(w);
    xcb_generic_error_t* err = nullptr;
    gPrefetchAttributes = xcb_get_window_attributes_reply(c, attrCookie, &err);
    std::free(err);
    err = nullptr;
    gPrefetchGeometry = xcb_get_geometry_reply(c, geomCookie, &err);
    std::free(err);
    if (shapeSequence) {
        err = nullptr;
        gPrefetchShape =
            static_cast<ShapeExtentsReply*>(xcb_wait_for_reply(c, shapeSequence, &err));
        std::free(err);
    }
    if (!gPrefetchAttributes || !gPrefetchGeometry) {
        DropAttributes();
    } else {
        gPrefetchEventMask = static_cast<long>(gPrefetchAttributes->your_event_mask);
    }
    for (size_t i = 0; i < cookies.size(); ++i) {
        err = nullptr;
        xcb_get_property_reply_t* rep = xcb_get_property_reply(c, cookies[i], &err);
        std::free(err);
        gPrefetched.push_back({gLearnedAtoms[i], rep});
    }
}

PropertyPrefetch::~PropertyPrefetch() {
    if (!active_) return;
    for (auto& p : gPrefetched)
        if (p.reply) std::free(p.reply);
    gPrefetched.clear();
    DropAttributes();
    if (gPrefetchIcon) {
        if (xcb_connection_t* c = XGetXCBConnection(gDisplay)) xcb_discard_reply(c, gPrefetchIcon);
        gPrefetchIcon = 0;
    }
    std::free(gPrefetchShape);
    gPrefetchShape = nullptr;
    gPrefetchWindow = 0;
}

void PropertyPrefetch::KeepClientPropertiesOnly() {
    if (!active_) return;
    for (auto& p : gPrefetched)
        if (p.atom != None && !ClientOwned(p.atom)) {
            std::free(p.reply);
            p.reply = nullptr;
            p.atom = None;
        }
}

bool ReadBoundingShaped(Window w, bool* shaped) {
    if (shaped) *shaped = false;
    if (!gDisplay || !w) return false;
    if (w == gPrefetchWindow && gPrefetchShape) {
        if (shaped) *shaped = gPrefetchShape->boundingShaped != 0;
        return true;
    }
    if (gShapeBatchLive) {
        auto it = gShapeBatch.find(w);
        if (it != gShapeBatch.end()) {
            if (shaped) *shaped = it->second == 1;
            return it->second >= 0;
        }
    }
    Bool bShaped = False, cShaped = False;
    int xb, yb, xc, yc;
    unsigned wb, hb, wc, hc;
    Status ok;
    {
        XErrorTrap trap;
        ok = XShapeQueryExtents(gDisplay, w, &bShaped, &xb, &yb, &wb, &hb, &cShaped, &xc, &yc, &wc,
                                &hc);
    }
    if (shaped) *shaped = ok && bShaped;
    return ok != 0;
}

ShapeQueryBatch::ShapeQueryBatch(const std::vector<Window>& windows) {
    if (!gDisplay || !gHasShape || gShapeBatchLive) return;
    xcb_connection_t* c = XGetXCBConnection(gDisplay);
    if (!c) return;
    std::vector<std::pair<Window, unsigned>> sent;
    sent.reserve(windows.size());
    for (Window w : windows)
        if (w)
            if (unsigned seq = SendShapeQueryExtents(c, static_cast<xcb_window_t>(w)))
                sent.push_back({w, seq});
    for (auto [w, seq] : sent) {
        xcb_generic_error_t* err = nullptr;
        auto* r = static_cast<ShapeExtentsReply*>(xcb_wait_for_reply(c, seq, &err));
        gShapeBatch[w] = r ? (r->boundingShaped ? 1 : 0) : -1;
        std::free(r);
        std::free(err);
    }
    active_ = gShapeBatchLive = true;
}

ShapeQueryBatch::~ShapeQueryBatch() {
    if (!active_) return;
    gShapeBatch.clear();
    gShapeBatchLive = false;
}

bool ReadWindowAttributes(Window w, XWindowAttributes* a) {
    if (!a || !gDisplay || !w) return false;
    if (w == gPrefetchWindow && gPrefetchAttributes && gPrefetchGeometry) {
        const xcb_get_window_attributes_reply_t* r = gPrefetchAttributes;
        const xcb_get_geometry_reply_t* g = gPrefetchGeometry;
        *a = XWindowAttributes{};
        a->x = g->x;
        a->y = g->y;
        a->width = g->width;
        a->height = g->height;
        a->border_width = g->border_width;
        a->depth = g->depth;
        a->root = g->root;
        a->visual = VisualOfId(r->visual);
        a->c_class = r->_class;
        a->bit_gravity = r->bit_gravity;
        a->win_gravity = r->win_gravity;
        a->backing_store = r->backing_store;
        a->backing_planes = r->backing_planes;
        a->backing_pixel = r->backing_pixel;
        a->save_under = r->save_under;
        a->colormap = r->colormap;
        a->map_installed = r->map_is_installed;
        a->map_state = r->map_state;
        a->all_event_masks = r->all_event_masks;
        a->your_event_mask = gPrefetchEventMask;
        a->do_not_propagate_mask = r->do_not_propagate_mask;
        a->override_redirect = r->override_redirect;
        a->screen = nullptr;
        for (int s = 0; s < ScreenCount(gDisplay); ++s)
            if (RootWindow(gDisplay, s) == a->root) a->screen = ScreenOfDisplay(gDisplay, s);
        return true;
    }
    XErrorTrap trap;
    return XGetWindowAttributes(gDisplay, w, a) != 0;
}

bool ReadWindowGeometry(Window w, Window* root, int* x, int* y, unsigned* width, unsigned* height,
                        unsigned* border, unsigned* depth) {
    if (!gDisplay || !w) return false;
    if (w == gPrefetchWindow && gPrefetchGeometry) {
        const xcb_get_geometry_reply_t* g = gPrefetchGeometry;
        *root = g->root;
        *x = g->x;
        *y = g->y;
        *width = g->width;
        *height = g->height;
        *border = g->border_width;
        *depth = g->depth;
        return true;
    }
    XErrorTrap trap;
    return XGetGeometry(gDisplay, w, root, x, y, width, height, border, depth) != 0;
}

unsigned TakePrefetchedNetWmIcon(Window w) {
    if (!w || w != gPrefetchWindow) return 0;
    gLearnedIcon = true;
    const unsigned sequence = gPrefetchIcon;
    gPrefetchIcon = 0;
    return sequence;
}

void NotePropertyWritten(Window w, Atom property) {
    if (!w || w != gPrefetchWindow) return;
    for (auto& p : gPrefetched)
        if (p.atom == property) {
            std::free(p.reply);
            p.reply = nullptr;
            p.atom = None;
        }
}

void NotePrefetchedEventMask(Window w, long eventMask) {
    if (!w || w != gPrefetchWindow) return;
    if (eventMask >= 0) {
        gPrefetchEventMask = eventMask;
        return;
    }
    // Not known any more: the server is asked again.
    DropAttributes();
}

void NotePrefetchedPlace(Window w, int x, int y, int borderWidth) {
    if (!w || w != gPrefetchWindow || !gPrefetchGeometry) return;
    gPrefetchGeometry->x = static_cast<int16_t>(x);
    gPrefetchGeometry->y = static_cast<int16_t>(y);
    if (borderWidth >= 0) gPrefetchGeometry->border_width = static_cast<uint16_t>(borderWidth);
}

bool GetPropertyReply(Window w, Atom property, long offset, long length, Atom type, bool deleteIt,
                      PropertyReply* r) {
    if (!r || !gDisplay || !w || property == None) return false;
    if (ServeFromBatch(w, property, offset, length, type, deleteIt, r)) return r->type != None;
    int status;
    {
        XErrorTrap trap;
        status = XGetWindowProperty(gDisplay, w, property, offset, length, deleteIt ? True : False,
                                    type, &r->type, &r->format, &r->count, &r->after, &r->data);
    }
    if (status != Success) {
        r->data = nullptr;
        return false;
    }
    return r->type != None;
}

size_t PropertyChunkBytes(long maxRequestUnits) {
    if (maxRequestUnits > 65536) return 262144;
    long bytes = maxRequestUnits * 4 - 100;
    return bytes > 4 ? static_cast<size_t>(bytes) : 4;
}

bool ReadWindowProperty(Window w, Atom property, bool deleteIt, int* format, unsigned long* length,
                        Atom* type, unsigned char** data, bool addTerminator) {
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (!data || !gDisplay) return false;
    if (!deleteIt && BatchHoldsWhole(w, property)) {
        // The batch has it in one piece: neither pieces nor a grab.
        PropertyReply r;
        if (!GetPropertyReply(w, property, 0, kMaxUnits, AnyPropertyType, false, &r) ||
            r.after != 0 || r.count == 0 || (r.format != 8 && r.format != 16 && r.format != 32))
            return false;
        if (length) *length = r.count * ItemSize(r.format);
        if (format) *format = r.format;
        if (type) *type = r.type;
        // Allocated as ReadWindowProperty's own arrays, with a NUL after the data.
        *data = r.Release();
        return true;
    }
    long units = XExtendedMaxRequestSize(gDisplay);
    if (units <= 0) units = XMaxRequestSize(gDisplay);
    const size_t chunk = PropertyChunkBytes(units);
    // The grab keeps the property whole between the pieces.
    GrabServer(gDisplay);
    PropertyReply head;
    if (!GetPropertyReply(w, property, 0, 0, AnyPropertyType, false, &head) || head.after == 0 ||
        (head.format != 8 && head.format != 16 && head.format != 32)) {
        UngrabServer(gDisplay);
        return false;
    }
    if (head.after > kMaxPropertyBytes) {
        UngrabServer(gDisplay);
        LogMessage("property %lu of window 0x%lx holds %lu bytes, more than %lu: not read",
                   static_cast<unsigned long>(property), static_cast<unsigned long>(w), head.after,
                   static_cast<unsigned long>(kMaxPropertyBytes));
        return false;
    }
    const int f = head.format;
    const size_t unit = ItemSize(f);
    // Xlib hands 32-bit items over as longs.
    const size_t room = head.after * (f == 32 ? sizeof(long) / 4 : f == 16 ? sizeof(short) / 2 : 1);
    auto* out = static_cast<unsigned char*>(std::malloc(room + 1));
    if (!out) {
        UngrabServer(gDisplay);
        return false;
    }
    size_t got = 0;
    long offset = 0;
    bool ok = true;
    for (;;) {
        PropertyReply r;
        if (!GetPropertyReply(w, property, offset, static_cast<long>(chunk / 4), AnyPropertyType,
                              false, &r) ||
            r.format != f) {
            ok = false;
            break;
        }
        const size_t bytes = r.count * unit;
        if (got + bytes > room) {
            ok = false;
            break;
        }
        if (bytes) std::memcpy(out + got, r.data, bytes);
        got += bytes;
        offset += static_cast<long>(r.count / (32 / f));
        if (r.after == 0 || r.count == 0) break;
    }
    UngrabServer(gDisplay);
    if (!ok || got == 0) {
        std::free(out);
        return false;
    }
    if (addTerminator) out[got] = 0;
    if (deleteIt) {
        XErrorTrap trap;
        XDeleteProperty(gDisplay, w, property);
        XFlush(gDisplay);
    }
    *data = out;
    if (length) *length = got;
    if (format) *format = f;
    if (type) *type = head.type;
    return true;
}

unsigned char* ReadPropertyData(Window w, Atom property, unsigned long* count, int format) {
    if (count) *count = 0;
    int f = 0;
    unsigned long bytes = 0;
    Atom type = None;
    unsigned char* data = nullptr;
    if (!ReadWindowProperty(w, property, false, &f, &bytes, &type, &data, true)) return nullptr;
    if (format && f != format) {
        XFree(data);
        return nullptr;
    }
    if (count) *count = bytes / ItemSize(f);
    return data;
}

int ReadCardinals(Window w, Atom property, Atom type, long* out, int maxItems) {
    if (!out || maxItems <= 0) return 0;
    PropertyReply r;
    if (!GetPropertyReply(w, property, 0, maxItems, type, false, &r) || !r.data || r.format != 32 ||
        (type != AnyPropertyType && r.type != type))
        return 0;
    int got = static_cast<int>(r.count < static_cast<unsigned long>(maxItems) ? r.count : maxItems);
    std::memcpy(out, r.data, got * sizeof(long));
    return got;
}
