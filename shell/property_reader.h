// Readers of whole window properties of any type.
#pragma once
#include <X11/Xlib.h>

// The reply of one trapped XGetWindowProperty; frees its data.
struct PropertyReply {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;  // items
    unsigned long after = 0;  // bytes left over
    unsigned char* data = nullptr;
    PropertyReply() = default;
    PropertyReply(const PropertyReply&) = delete;
    PropertyReply& operator=(const PropertyReply&) = delete;
    ~PropertyReply() {
        if (data) XFree(data);
    }
    // Hands the data over to the caller (free with XFree).
    unsigned char* Release() {
        unsigned char* d = data;
        data = nullptr;
        return d;
    }
    // Exactly n items of the type and format, nothing left over.
    bool Is(Atom t, int f, unsigned long n) const {
        return data && type == t && format == f && count == n && after == 0;
    }
};

// One XGetWindowProperty inside an error trap (a vanished window reads as
// no property). False when the request failed or the property is absent.
bool GetPropertyReply(Window w, Atom property, long offset, long length, Atom type, bool deleteIt,
                      PropertyReply* reply);

// Reads a whole property into a new array (free with XFree); items of
// format 32 are stored as longs. length is in bytes. With addTerminator one
// NUL byte more is guaranteed after the data. False when the property is
// absent, empty or unreadable (a window that vanished counts as absent).
bool ReadWindowProperty(Window w, Atom property, bool deleteIt, int* format, unsigned long* length,
                        Atom* type, unsigned char** data, bool addTerminator);

// Reads the whole property of any type: a new array (free with XFree) or
// null; with format non-zero, null when the property has another format.
unsigned char* ReadPropertyData(Window w, Atom property, unsigned long* count, int format);

// Reads up to maxItems 32-bit items of the given type (AnyPropertyType for
// any); the number of items read, 0 when absent or of another type or
// format. Values land in out[0..n).
int ReadCardinals(Window w, Atom property, Atom type, long* out, int maxItems);

// While one lives, the properties of a window that the code asked for when
// the last window was managed are fetched in one batch (one round trip
// instead of one each) and each is served once from the batch; a property
// asked for that was not fetched is read from the server and fetched with
// the next batch. A property is served from the batch only once, so a value
// the window manager writes itself is read back from the server.
class PropertyPrefetch {
public:
    explicit PropertyPrefetch(Window w);
    ~PropertyPrefetch();
    PropertyPrefetch(const PropertyPrefetch&) = delete;
    PropertyPrefetch& operator=(const PropertyPrefetch&) = delete;

private:
    bool active_ = false;
};

