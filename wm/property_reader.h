// Readers of whole window properties of any type.
#pragma once
#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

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

// Reads a whole property into a new array (free with XFree) in pieces of
// PropertyChunkBytes under a server grab; items of format 32 are stored as
// longs. length is in bytes. With addTerminator one NUL byte more is
// guaranteed after the data. False when the property is absent, empty,
// unreadable (a window that vanished counts as absent) or above 64 MiB
// (logged).
// Bytes asked for per piece on a server of that maximum request length (in
// 4-byte units).
size_t PropertyChunkBytes(long maxRequestUnits);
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
//
// The batch also holds the window's attributes and geometry: while it
// lives they are served from it, kept up to date by what the window manager
// changes itself (NotePrefetchedEventMask, NotePrefetchedPlace).
class PropertyPrefetch {
public:
    explicit PropertyPrefetch(Window w);
    ~PropertyPrefetch();
    PropertyPrefetch(const PropertyPrefetch&) = delete;
    PropertyPrefetch& operator=(const PropertyPrefetch&) = delete;
    // From now on only the properties that the client alone sets are served
    // (once the record is built, what the window manager wrote meanwhile
    // must come from the server).
    void KeepClientPropertiesOnly();

private:
    bool active_ = false;
};

// XGetWindowAttributes inside an error trap, served from the batch while a
// PropertyPrefetch of the window lives (the size stays the one the batch
// saw). False when the window is gone.
bool ReadWindowAttributes(Window w, XWindowAttributes* a);

// XGetGeometry inside an error trap, served from the batch likewise.
bool ReadWindowGeometry(Window w, Window* root, int* x, int* y, unsigned* width, unsigned* height,
                        unsigned* border, unsigned* depth);

// XShapeQueryExtents inside an error trap (served from the batch likewise):
// whether the window's bounding region is shaped. False when the query
// failed.
bool ReadBoundingShaped(Window w, bool* shaped);

// While one lives, ReadBoundingShaped answers for the windows given from
// one batch of queries sent together: one round trip for all of them. The
// answers hold while the server is grabbed (no client can reshape).
class ShapeQueryBatch {
public:
    explicit ShapeQueryBatch(const std::vector<Window>& windows);
    ~ShapeQueryBatch();
    ShapeQueryBatch(const ShapeQueryBatch&) = delete;
    ShapeQueryBatch& operator=(const ShapeQueryBatch&) = delete;

private:
    bool active_ = false;
};

// The read of the window's _NET_WM_ICON sent with the batch (its sequence
// number, for NetWmIconData), handed over once; 0 when none was sent: the
// caller reads it from the server, and the next batch sends it along.
unsigned TakePrefetchedNetWmIcon(Window w);

// Tells the batch that the window manager wrote the property of the
// prefetched window: it is read from the server from now on.
void NotePropertyWritten(Window w, Atom property);

// Tell the batch what the window manager changed on the prefetched window:
// the event mask it selects now (negative: no longer known), or its position in its (new) parent
// and its border width (kept when negative).
void NotePrefetchedEventMask(Window w, long eventMask);
void NotePrefetchedPlace(Window w, int x, int y, int borderWidth);
