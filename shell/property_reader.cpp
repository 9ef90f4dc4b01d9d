#include "shell/property_reader.h"

#include <X11/Xatom.h>

#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/x_error_trap.h"

namespace {
// Properties larger than this (in 32-bit units) are refused: no client has
// a reason to set one, and reading it would only cost memory.
constexpr long kMaxUnits = 4 * 1024 * 1024;

size_t ItemSize(int format) {
    return format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
}
}  // namespace

bool GetPropertyReply(Window w, Atom property, long offset, long length, Atom type, bool deleteIt,
                      PropertyReply* r) {
    if (!r || !gDisplay || !w || property == None) return false;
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

bool ReadWindowProperty(Window w, Atom property, bool deleteIt, int* format, unsigned long* length,
                        Atom* type, unsigned char** data, bool addTerminator) {
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (!data) return false;
    // One request returns the whole property atomically.
    PropertyReply r;
    if (!GetPropertyReply(w, property, 0, kMaxUnits, AnyPropertyType, deleteIt, &r) || !r.data ||
        r.count == 0 || r.after != 0)
        return false;
    size_t bytes = r.count * ItemSize(r.format);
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
