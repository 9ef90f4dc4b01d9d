/*
 * Reads window properties in Xlib's memory layout, from replies fetched ahead when possible and
 * otherwise from the server. A living PropertyPrefetch holds the replies for one window;
 * GetPropertyReply tries them through ServeFromBatch before it calls XGetWindowProperty, and the
 * other readers build on it. Properties the batch lacked are remembered beyond its life, so later
 * batches ask for them too. All this state is in globals without a lock, so the calls belong on
 * one thread.
 */
#include "shell/property_reader.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/globals.h"
#include "core/x_error_trap.h"

namespace {
// Properties larger than this (in 32-bit units) are refused: no client has
// a reason to set one, and reading it would only cost memory.
constexpr long kMaxUnits = 4 * 1024 * 1024;

// Bytes per item in memory, not on the wire: Xlib hands out format 32 as longs, 8 bytes each on
// 64-bit Linux.
size_t ItemSize(int format) {
    return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
}

// The batch of the live PropertyPrefetch.
struct Prefetched {
    Atom atom;
    xcb_get_property_reply_t* reply;  // null: absent or not readable
};
// Nonzero also marks that a batch is live.
Window gPrefetchWindow = 0;
std::vector<Prefetched> gPrefetched;
// The properties asked for while a window was being managed.
std::vector<Atom> gLearnedAtoms;

// Serves a request from the batch, with XGetWindowProperty's results;
// false when the batch cannot answer it (the server is asked then).
bool ServeFromBatch(Window w, Atom property, long offset, long length, Atom type, bool deleteIt,
                    PropertyReply* r) {
    // Without a batch gPrefetchWindow is 0, so a zero window would match it.
    if (w != gPrefetchWindow || !w) return false;
    if (deleteIt || offset != 0 || length < 0) {
        // A deleting read changes the property: the batch copy is stale.
        for (auto& p : gPrefetched)
            if (p.atom == property && p.reply) {
                std::free(p.reply);
                p.reply = nullptr;
                // With the atom cleared, later reads of this property pass the entry by and go to
                // the server.
                p.atom = None;
            }
        return false;
    }
    for (auto& p : gPrefetched) {
        if (p.atom != property) continue;
        xcb_get_property_reply_t* rep = p.reply;
        // The entry is used up before the checks below, so a refusal spends it too and a second
        // read gets the server's current value. From here on rep belongs to this function, and
        // each way out must free it.
        p.atom = None;  // served once
        p.reply = nullptr;
        if (!rep) return false;
        bool absent = rep->type == XCB_NONE;
        bool typeOk = type == AnyPropertyType || rep->type == type;
        const int format = rep->format;
        const size_t unit = format == 32 ? 4 : format == 16 ? 2 : 1;
        const size_t total = static_cast<size_t>(xcb_get_property_value_length(rep));
        // A wrong type, an odd format or a value cut off at kMaxUnits is left for the server to
        // answer. An absent property passes and is served as type None without data.
        if (!absent && (!typeOk || (format != 8 && format != 16 && format != 32) ||
                        rep->bytes_after != 0)) {
            std::free(rep);
            return false;
        }
        r->data = nullptr;
        r->type = rep->type;
        r->format = format;
        r->count = 0;
        r->after = 0;
        if (!absent) {
            // The length counts 4-byte units whatever the format. With length 2, a 20-byte
            // property of format 8 gives 8 items and leaves 12 in after.
            size_t want = static_cast<size_t>(length) * 4;
            size_t bytes = total < want ? total : want;
            size_t items = bytes / unit;
            r->after = total - items * unit;
            r->count = items;
            // Xlib's layout: longs for format 32, and a NUL after the data.
            size_t outBytes = items * ItemSize(format);
            // The memory comes from malloc because ReadWindowProperty passes such data to XFree.
            auto* out = static_cast<unsigned char*>(std::malloc(outBytes + 1));
            if (!out) {
                std::free(rep);
                return false;
            }
            const unsigned char* src = static_cast<const unsigned char*>(xcb_get_property_value(rep));
            if (format == 32) {
                for (size_t i = 0; i < items; ++i) {
                    uint32_t v;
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
        std::free(rep);
        return true;
    }
    // Not in the batch: learn it for the next window.
    bool known = false;
    for (Atom a : gLearnedAtoms) known = known || a == property;
    // The limit bounds the requests of each batch; properties beyond it are simply read from the
    // server.
    if (!known && gLearnedAtoms.size() < 64) gLearnedAtoms.push_back(property);
    return false;
}
}  // namespace

PropertyPrefetch::PropertyPrefetch(Window w) {
    // Only one batch lives at a time: a nested object stays inactive, and its destructor then
    // leaves the outer batch alone.
    if (!gDisplay || !w || gPrefetchWindow) return;
    xcb_connection_t* c = XGetXCBConnection(gDisplay);
    if (!c) return;
    active_ = true;
    gPrefetchWindow = w;
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(gLearnedAtoms.size());
    // All requests go out before the first reply is awaited, so the batch costs about one round
    // trip instead of one per property.
    for (Atom a : gLearnedAtoms)
        cookies.push_back(xcb_get_property(c, 0, static_cast<xcb_window_t>(w),
                                           static_cast<xcb_atom_t>(a), XCB_GET_PROPERTY_TYPE_ANY, 0,
                                           static_cast<uint32_t>(kMaxUnits)));
    for (size_t i = 0; i < cookies.size(); ++i) {
        xcb_generic_error_t* err = nullptr;
        xcb_get_property_reply_t* rep = xcb_get_property_reply(c, cookies[i], &err);
        if (err) std::free(err);
        // Cookies and atoms share their index. A failed request is stored with a null reply, which
        // makes ServeFromBatch turn to the server.
        gPrefetched.push_back({gLearnedAtoms[i], rep});
    }
}

PropertyPrefetch::~PropertyPrefetch() {
    if (!active_) return;
    for (auto& p : gPrefetched)
        if (p.reply) std::free(p.reply);
    gPrefetched.clear();
    gPrefetchWindow = 0;
}

bool GetPropertyReply(Window w, Atom property, long offset, long length, Atom type, bool deleteIt,
                      PropertyReply* r) {
    if (!r || !gDisplay || !w || property == None) return false;
    // A batch can also answer that the property is absent; that gives false without asking the
    // server.
    if (ServeFromBatch(w, property, offset, length, type, deleteIt, r)) return r->type != None;
    int status;
    {
        // The window may belong to a client that destroys it at any moment; the trap covers just
        // this call.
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

bool ReadWindowProperty(Window w, Atom property, bool deleteIt, int* format, unsigned long* length,
                        Atom* type, unsigned char** data, bool addTerminator) {
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (!data) return false;
    // One request returns the whole property atomically.
    PropertyReply r;
    // An empty property fails like an absent one, and so does one longer than kMaxUnits, which
    // leaves a rest in after. On failure data is null and length 0, while format and type stay
    // untouched.
    if (!GetPropertyReply(w, property, 0, kMaxUnits, AnyPropertyType, deleteIt, &r) || !r.data ||
        r.count == 0 || r.after != 0)
        return false;
    // This is the size in memory: three items of format 32 make 24 bytes where a long has 8.
    size_t bytes = r.count * ItemSize(r.format);
    // Release takes the data out of r, so from here it must be freed by hand, and after success by
    // the caller with XFree.
    unsigned char* prop = r.Release();
    if (addTerminator) {
        // Xlib puts a NUL after the data it returns; copy to be sure of room
        // for one more byte whatever the library.
        unsigned char* copy = static_cast<unsigned char*>(std::malloc(bytes + 1));
        if (!copy) {
            XFree(prop);
            return false;
        }
        std::memcpy(copy, prop, bytes);
        copy[bytes] = 0;
        XFree(prop);
        prop = copy;
    }
    *data = prop;
    if (length) *length = bytes;
    if (format) *format = r.format;
    if (type) *type = r.type;
    return true;
}

unsigned char* ReadPropertyData(Window w, Atom property, unsigned long* count, int format) {
    if (count) *count = 0;
    int f = 0;
    unsigned long bytes = 0;
    Atom type = None;
    unsigned char* data = nullptr;
    if (!ReadWindowProperty(w, property, false, &f, &bytes, &type, &data, true)) return nullptr;
    // Format 0 accepts whatever format the property has.
    if (format && f != format) {
        XFree(data);
        return nullptr;
    }
    // The count is in items, without the added NUL: 24 bytes of 8-byte longs give 3.
    if (count) *count = bytes / ItemSize(f);
    return data;
}

int ReadCardinals(Window w, Atom property, Atom type, long* out, int maxItems) {
    if (!out || maxItems <= 0) return 0;
    PropertyReply r;
    // One cardinal is one 32-bit unit, so maxItems serves as the request length. A longer property
    // is no failure: its first maxItems values are returned.
    if (!GetPropertyReply(w, property, 0, maxItems, type, false, &r) || !r.data || r.format != 32 ||
        (type != AnyPropertyType && r.type != type))
        return 0;
    // Entries of out past the returned count keep their old values.
    int got = static_cast<int>(r.count < static_cast<unsigned long>(maxItems) ? r.count : maxItems);
    std::memcpy(out, r.data, got * sizeof(long));
    return got;
}
