// The ICCCM readers give what Xlib's convenience calls give, for well-formed
// and malformed client properties, read from the server and served from a
// property batch; the batch's window attributes and shape match the server's.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/icccm_readers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "harness/xvfb.h"
#include "wm/atoms.h"
#include "wm/property_reader.h"

namespace {

// Counts X errors that arrive while no trap is set. TearDown expects it to be 0, so a reader that
// lets an error escape fails the test even when its results are right. It is not reset between
// tests.
int gUntrapped = 0;
// Replaces Xlib's default handler, which would end the process at the first error. Xlib ignores
// the return value.
int CountUntrapped(Display*, XErrorEvent* e) {
    if (!XErrorIsTrapped(e)) ++gUntrapped;
    return 0;
}

// One raw property as a client may write it.
struct Raw {
    const char* what;
    Atom property;
    Atom type;
    int format;
    // Xlib takes format-32 data as an array of C long, also where long is 64 bits wide, so the
    // items are not stored as 32-bit integers.
    std::vector<long> items;  // for format 32
    // The format 16 case puts its data here as well, two bytes to an item.
    std::string bytes;        // for format 8
};

// Gives null a text of its own, so that a null string and an empty one compare as different.
// Building a std::string from null would be undefined.
std::string Str(const char* s) { return s ? std::string(s) : std::string("(null)"); }

// Gives each test its own X server and connection and fills the global display, screen and root.
// Compare uses Xlib itself as the reference, so no expected values are written down for the
// property cases.
class IcccmReaders : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb = std::make_unique<harness::Xvfb>();
        ASSERT_TRUE(xvfb->ok());
        gDisplay = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        // The handler is process-wide and is set before the first atoms are interned, so errors
        // from the rest of the setup are counted too.
        XSetErrorHandler(CountUntrapped);
        gScreen = DefaultScreen(gDisplay);
        gRoot = DefaultRootWindow(gDisplay);
        ASSERT_TRUE(InternAtoms());
        int event, error;
        gHasShape = XShapeQueryExtension(gDisplay, &event, &error);
    }
    void TearDown() override {
        // Errors arrive asynchronously. The round trip makes the server handle everything still
        // buffered, so late errors reach the handler before the count is checked.
        XSync(gDisplay, False);
        EXPECT_EQ(gUntrapped, 0);
        XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        // The server goes only after the connection is closed, since Xlib treats a lost connection
        // as fatal and ends the process.
        xvfb.reset();
    }
    // The window stays unmapped. Position, size and border are all different numbers, so a reader
    // that swaps two fields is noticed.
    Window NewWindow() {
        Window w = XCreateSimpleWindow(gDisplay, gRoot, 5, 6, 70, 80, 2, 0, 0);
        XSync(gDisplay, False);
        return w;
    }
    void Set(Window w, const Raw& r) {
        // The element count is in items, not bytes: 8 bytes of format 16 give 8 / (16 / 8) = 4
        // items. With no items the property still exists with its type and zero length, which is
        // not the same case as an absent property.
        if (r.format == 32)
            XChangeProperty(gDisplay, w, r.property, r.type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(r.items.data()),
                            static_cast<int>(r.items.size()));
        else
            XChangeProperty(gDisplay, w, r.property, r.type, r.format, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(r.bytes.data()),
                            static_cast<int>(r.bytes.size() / (r.format / 8)));
        XSync(gDisplay, False);
    }
    // Every reader against its Xlib call, on the window as it is.
    void Compare(Window w, const char* what) {
        SCOPED_TRACE(what);
        {
            // Cleared first because a failed call may leave the fields alone, and they are
            // compared and freed whatever the result was.
            XClassHint a{}, b{};
            Status sa = XGetClassHint(gDisplay, w, &a);
            bool sb = ReadClassHint(w, &b);
            EXPECT_EQ(sa != 0, sb);
            EXPECT_EQ(Str(a.res_name), Str(b.res_name));
            EXPECT_EQ(Str(a.res_class), Str(b.res_class));
            // The caller owns both strings of each hint. Those from ReadClassHint are released in
            // the same way, so they must come from an allocator that XFree matches.
            for (char* p : {a.res_name, a.res_class, b.res_name, b.res_class})
                if (p) XFree(p);
        }
        {
            // The different start values make the comparison of a and b fail unless the output is
            // written. Xlib stores None when there is no usable hint, so the reader must do that
            // on failure too.
            Window a = 1, b = 2;
            EXPECT_EQ(XGetTransientForHint(gDisplay, w, &a) != 0, ReadTransientForHint(w, &b));
            EXPECT_EQ(a, b);
        }
        {
            XWMHints* a = XGetWMHints(gDisplay, w);
            XWMHints* b = ReadWMHints(w);
            // Absent, too short or wrongly typed hints give null, and both sides must agree on
            // that before any field is looked at.
            EXPECT_EQ(a == nullptr, b == nullptr);
            if (a && b) {
                EXPECT_EQ(a->flags, b->flags);
                // Xlib reduces this field to True or False: the case that writes 5 must read as 1
                // on both sides.
                EXPECT_EQ(a->input, b->input);
                EXPECT_EQ(a->initial_state, b->initial_state);
                EXPECT_EQ(a->icon_pixmap, b->icon_pixmap);
                EXPECT_EQ(a->icon_window, b->icon_window);
                EXPECT_EQ(a->icon_x, b->icon_x);
                EXPECT_EQ(a->icon_y, b->icon_y);
                EXPECT_EQ(a->icon_mask, b->icon_mask);
                EXPECT_EQ(a->window_group, b->window_group);
            }
            if (a) XFree(a);
            if (b) XFree(b);
        }
        {
            // Cleared with memset because the memcmp below covers the whole structure, including
            // padding and any fields that a short or refused property leaves unwritten.
            XSizeHints a, b;
            std::memset(&a, 0, sizeof a);
            std::memset(&b, 0, sizeof b);
            long sa = 0, sb = 0;
            EXPECT_EQ(XGetWMNormalHints(gDisplay, w, &a, &sa) != 0, ReadWMNormalHints(w, &b, &sb));
            // The supplied mask tells which fields the property was long enough to hold. With 15
            // items the base size and gravity are missing, so flags written as 0x3ff come back as
            // 0xff; with 18 items all ten bits stay.
            EXPECT_EQ(sa, sb);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        }
        {
            Atom *a = nullptr, *b = nullptr;
            // Starting both counts at -1 also checks whether the reader touches the count on
            // failure just as Xlib does.
            int na = -1, nb = -1;
            EXPECT_EQ(XGetWMProtocols(gDisplay, w, &a, &na) != 0, ReadWMProtocols(w, &b, &nb));
            EXPECT_EQ(na, nb);
            // Equal counts are required first, so that memcmp never reads past the shorter list.
            if (a && b && na == nb) {
                EXPECT_EQ(std::memcmp(a, b, sizeof(Atom) * na), 0);
            }
            if (a) XFree(a);
            if (b) XFree(b);
        }
        {
            char **a = nullptr, **b = nullptr;
            int na = -1, nb = -1;
            EXPECT_EQ(XGetCommand(gDisplay, w, &a, &na) != 0, ReadCommand(w, &b, &nb));
            EXPECT_EQ(na, nb);
            for (int i = 0; a && b && i < na && na == nb; ++i) EXPECT_EQ(Str(a[i]), Str(b[i]));
            // XFreeStringList frees the first string and then the pointer array, with all words in
            // one block. ReadCommand has to return its list in that same layout for the call below
            // to be valid.
            if (a) XFreeStringList(a);
            if (b) XFreeStringList(b);
        }
        // These are read as text whatever their type, so a property that its own reader refuses
        // can still succeed here with its encoding reported.
        for (Atom p : {XA_WM_NAME, XA_WM_COMMAND, XA_WM_CLASS}) {
            XTextProperty a{}, b{};
            EXPECT_EQ(XGetTextProperty(gDisplay, w, &a, p) != 0, ReadTextProperty(w, p, &b));
            EXPECT_EQ(a.encoding, b.encoding);
            EXPECT_EQ(a.format, b.format);
            EXPECT_EQ(a.nitems, b.nitems);
            EXPECT_EQ(a.value == nullptr, b.value == nullptr);
            // nitems equals the number of bytes only for format 8. For other formats just the
            // encoding, format, count and presence of a value are compared.
            if (a.value && b.value && a.format == 8 && a.nitems == b.nitems) {
                EXPECT_EQ(std::memcmp(a.value, b.value, a.nitems), 0);
            }
            if (a.value) XFree(a.value);
            if (b.value) XFree(b.value);
        }
    }
    std::unique_ptr<harness::Xvfb> xvfb;
};

// Each entry sets one property, well formed or broken in one way: wrong type, wrong format, too
// short, empty or lacking a NUL. Strings with embedded NULs carry an explicit length, because a
// plain literal would stop at the first one: "name\0Class\0" is 4 + 1 + 5 + 1 = 11 bytes. The
// hints come with 9 items, with 8 (no group, still accepted) and with 7 (refused).
std::vector<Raw> Cases() {
    using std::string;
    return {
        {"class", XA_WM_CLASS, XA_STRING, 8, {}, string("name\0Class\0", 11)},
        {"class without NUL", XA_WM_CLASS, XA_STRING, 8, {}, "onlyname"},
        {"class with one NUL", XA_WM_CLASS, XA_STRING, 8, {}, string("name\0Cl", 7)},
        {"class empty", XA_WM_CLASS, XA_STRING, 8, {}, ""},
        {"class of another type", XA_WM_CLASS, XA_CARDINAL, 8, {}, string("a\0b\0", 4)},
        {"class of format 16", XA_WM_CLASS, XA_STRING, 16, {}, string("ab\0\0cd\0\0", 8)},
        {"transient", XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, {0x1234}, ""},
        {"transient to none", XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, {0}, ""},
        {"transient empty", XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, {}, ""},
        {"transient of another type", XA_WM_TRANSIENT_FOR, XA_CARDINAL, 32, {7}, ""},
        {"transient of format 8", XA_WM_TRANSIENT_FOR, XA_WINDOW, 8, {}, "abcd"},
        {"hints", XA_WM_HINTS, XA_WM_HINTS, 32, {0x7f, 0, 3, 5, 6, -7, 0x7fffffff, 9, 10}, ""},
        {"hints with input", XA_WM_HINTS, XA_WM_HINTS, 32, {1, 5, 1, 0, 0, 0, 0, 0, 0}, ""},
        {"hints without group", XA_WM_HINTS, XA_WM_HINTS, 32, {0x41, 1, 1, 0, 0, 0, 0, 0}, ""},
        {"hints too short", XA_WM_HINTS, XA_WM_HINTS, 32, {1, 1, 1, 0, 0, 0, 0}, ""},
        {"hints of another type", XA_WM_HINTS, XA_CARDINAL, 32, {1, 1, 1, 0, 0, 0, 0, 0, 0}, ""},
        {"size hints",
         XA_WM_NORMAL_HINTS,
         XA_WM_SIZE_HINTS,
         32,
         {0x3ff, 1, 2, 3, 4, 50, 60, 700, 800, 9, 10, 1, 2, 3, 4, 11, 12, 5},
         ""},
        {"old size hints",
         XA_WM_NORMAL_HINTS,
         XA_WM_SIZE_HINTS,
         32,
         {0x3ff, 1, 2, 3, 4, -50, 60, 700, 800, 9, 10, 1, 2, 3, 4},
         ""},
        {"size hints too short", XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 32, {0x30, 1, 2}, ""},
        {"size hints of format 8", XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 8, {}, "abcdefgh"},
        {"protocols", XA_WM_PROTOCOLS, XA_ATOM, 32, {1, 2, 3}, ""},
        {"protocols empty", XA_WM_PROTOCOLS, XA_ATOM, 32, {}, ""},
        {"protocols of another type", XA_WM_PROTOCOLS, XA_CARDINAL, 32, {1, 2}, ""},
        {"command", XA_WM_COMMAND, XA_STRING, 8, {}, string("/usr/bin/xterm\0-e\0top\0", 22)},
        {"command without final NUL", XA_WM_COMMAND, XA_STRING, 8, {}, string("a\0b", 3)},
        {"command with an empty word", XA_WM_COMMAND, XA_STRING, 8, {}, string("a\0\0b\0", 5)},
        {"command empty", XA_WM_COMMAND, XA_STRING, 8, {}, ""},
        {"command of another type", XA_WM_COMMAND, XA_CARDINAL, 8, {}, string("a\0", 2)},
        {"name", XA_WM_NAME, XA_STRING, 8, {}, "a title"},
        {"name of format 32", XA_WM_NAME, XA_STRING, 32, {0x41424344, -1}, ""},
    };
}

TEST_F(IcccmReaders, SameAsXlibFromTheServer) {
    for (const Raw& r : Cases()) {
        // A new window for each case keeps earlier properties out, so every other reader also
        // meets an absent property.
        Window w = NewWindow();
        Set(w, r);
        Compare(w, r.what);
        XDestroyWindow(gDisplay, w);
    }
    Window w = NewWindow();
    Compare(w, "no properties");
}

TEST_F(IcccmReaders, SameAsXlibFromTheBatch) {
    // A first batch learns what the readers ask for; later ones serve it,
    // also to a second reader of the same property.
    {
        Window w = NewWindow();
        // The braces end this batch before the loop makes its own.
        PropertyPrefetch learn(w);
        Compare(w, "learning");
    }
    for (const Raw& r : Cases()) {
        Window w = NewWindow();
        // The property is set before the batch is made, so whatever the batch fetches already
        // includes it.
        Set(w, r);
        PropertyPrefetch batch(w);
        Compare(w, r.what);
        // One pass already reads the class and the command twice, by their own readers and as
        // text. The second pass repeats every read on the same batch, so serving a value must not
        // use it up.
        Compare(w, r.what);
    }
}

TEST_F(IcccmReaders, BatchAttributesGeometryAndShape) {
    Window plain = NewWindow();
    Window shaped = NewWindow();
    XRectangle rect = {0, 0, 10, 10};
    // A 10 by 10 rectangle on a 70 by 80 window gives this one a bounding shape, while the other
    // keeps the default.
    XShapeCombineRectangles(gDisplay, shaped, ShapeBounding, 0, 0, &rect, 1, ShapeSet, Unsorted);
    // Gives one window a nonzero event mask, so the mask fields are not compared as zeros only.
    XSelectInput(gDisplay, plain, PropertyChangeMask);
    XSync(gDisplay, False);
    for (Window w : {plain, shaped}) {
        XWindowAttributes want;
        ASSERT_TRUE(XGetWindowAttributes(gDisplay, w, &want));
        Bool bs = False, cs = False;
        int x, y;
        unsigned ww, hh;
        // Only the bounding flag is used, so both sets of extents go into the same variables.
        ASSERT_TRUE(XShapeQueryExtents(gDisplay, w, &bs, &x, &y, &ww, &hh, &cs, &x, &y, &ww, &hh));
        PropertyPrefetch batch(w);
        XWindowAttributes got;
        ASSERT_TRUE(ReadWindowAttributes(w, &got));
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.border_width, want.border_width);
        EXPECT_EQ(got.depth, want.depth);
        // This compares pointers: the reader must return Xlib's own Visual for the display, not an
        // equal copy. The same holds for the screen below.
        EXPECT_EQ(got.visual, want.visual);
        EXPECT_EQ(got.root, want.root);
        EXPECT_EQ(got.c_class, want.c_class);
        EXPECT_EQ(got.bit_gravity, want.bit_gravity);
        EXPECT_EQ(got.win_gravity, want.win_gravity);
        EXPECT_EQ(got.backing_store, want.backing_store);
        EXPECT_EQ(got.backing_planes, want.backing_planes);
        EXPECT_EQ(got.backing_pixel, want.backing_pixel);
        EXPECT_EQ(got.save_under, want.save_under);
        EXPECT_EQ(got.colormap, want.colormap);
        EXPECT_EQ(got.map_installed, want.map_installed);
        EXPECT_EQ(got.map_state, want.map_state);
        EXPECT_EQ(got.all_event_masks, want.all_event_masks);
        EXPECT_EQ(got.your_event_mask, want.your_event_mask);
        EXPECT_EQ(got.do_not_propagate_mask, want.do_not_propagate_mask);
        EXPECT_EQ(got.override_redirect, want.override_redirect);
        EXPECT_EQ(got.screen, want.screen);
        Window root;
        int gx, gy;
        unsigned gw, gh, gb, gd;
        ASSERT_TRUE(ReadWindowGeometry(w, &root, &gx, &gy, &gw, &gh, &gb, &gd));
        EXPECT_EQ(root, want.root);
        EXPECT_EQ(gx, want.x);
        EXPECT_EQ(gy, want.y);
        EXPECT_EQ(gw, static_cast<unsigned>(want.width));
        EXPECT_EQ(gh, static_cast<unsigned>(want.height));
        EXPECT_EQ(gb, static_cast<unsigned>(want.border_width));
        EXPECT_EQ(gd, static_cast<unsigned>(want.depth));
        // Starts as the opposite of the right answer, so a reader that returns true without
        // writing the result fails.
        bool isShaped = !bs;
        EXPECT_TRUE(ReadBoundingShaped(w, &isShaped));
        EXPECT_EQ(isShaped, bs != 0);
        // What the window manager changes itself is followed.
        NotePrefetchedEventMask(w, StructureNotifyMask);
        NotePrefetchedPlace(w, 3, 4, 0);
        // No move or event selection was sent, so the server still has the window at 5, 6 with
        // border 2. The values 3, 4 and 0 and the new mask can only come from the batch.
        ASSERT_TRUE(ReadWindowAttributes(w, &got));
        EXPECT_EQ(got.your_event_mask, StructureNotifyMask);
        EXPECT_EQ(got.x, 3);
        EXPECT_EQ(got.y, 4);
        EXPECT_EQ(got.border_width, 0);
    }
    // A window that is gone reads as gone, through the batch too.
    Window gone = NewWindow();
    XDestroyWindow(gDisplay, gone);
    // The window must be gone on the server before the batch asks about it. The errors this causes
    // have to be trapped, or TearDown fails.
    XSync(gDisplay, False);
    PropertyPrefetch batch(gone);
    XWindowAttributes a;
    EXPECT_FALSE(ReadWindowAttributes(gone, &a));
    // Starts true to show that a failed read also sets the result to false.
    bool s = true;
    EXPECT_FALSE(ReadBoundingShaped(gone, &s));
    EXPECT_FALSE(s);
}

// Checks that a batch does not keep serving a value after the window manager has announced its own
// write. Each batch here ends before the next one is made.
TEST_F(IcccmReaders, WrittenStateIsReadBack) {
    Window w = NewWindow();
    long atoms[1] = {static_cast<long>(XA_NET_WM_STATE_ABOVE)};
    XChangeProperty(gDisplay, w, XA_NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms), 1);
    XSync(gDisplay, False);
    {
        PropertyPrefetch learn(w);
        PropertyReply r;
        // The result does not matter; the read only teaches the batches to ask for this property.
        GetPropertyReply(w, XA_NET_WM_STATE, 0, 100, XA_ATOM, false, &r);
    }
    {
        PropertyPrefetch batch(w);
        // The second read must find the same single atom, so the value is still there after being
        // served once.
        for (int i = 0; i < 2; ++i) {
            PropertyReply r;
            ASSERT_TRUE(GetPropertyReply(w, XA_NET_WM_STATE, 0, 100, XA_ATOM, false, &r));
            EXPECT_EQ(r.count, 1u);
        }
        // Written by the window manager: the next read sees the new value.
        NotePropertyWritten(w, XA_NET_WM_STATE);
        // Writes an empty list rather than deleting the property, so the next read must still
        // succeed, with count 0. A stale value would give 1.
        XChangeProperty(gDisplay, w, XA_NET_WM_STATE, XA_ATOM, 32, PropModeReplace, nullptr, 0);
        PropertyReply r;
        ASSERT_TRUE(GetPropertyReply(w, XA_NET_WM_STATE, 0, 100, XA_ATOM, false, &r));
        EXPECT_EQ(r.count, 0u);
    }
    // Format-32 items come sign-extended, as Xlib gives them.
    long big = 0xFFFFFFFFL;
    // Only the low 32 bits are sent. Where long has 64 bits, 4294967295 goes out and must come
    // back as -1.
    XChangeProperty(gDisplay, w, XA_NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&big), 1);
    XSync(gDisplay, False);
    {
        PropertyPrefetch learn(w);
        long v = 0;
        ReadCardinals(w, XA_NET_WM_PID, XA_CARDINAL, &v, 1);
    }
    // Made after the learning read, so this batch can serve the value and the sign extension is
    // checked on that path too.
    PropertyPrefetch again(w);
    long v = 0;
    EXPECT_EQ(ReadCardinals(w, XA_NET_WM_PID, XA_CARDINAL, &v, 1), 1);
    EXPECT_EQ(v, -1L);
}

}  // namespace
