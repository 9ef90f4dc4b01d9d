// Client properties: the normalisation of what clients write, and the
// readers against real windows on a private X server.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would
// trip over.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/client_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>

#include "config/variables.h"
#include "core/globals.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "harness/xclient.h"
#include "harness/xvfb.h"
#include "wm/atoms.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "wm/window_title.h"

namespace {

// The minimum sizes are limited to this area, which is where the 1024 and 738 in the table below
// come from.
const Rect kWorkArea{0, 0, 1024, 738};

TEST(SizeHints, Normalised) {
    struct Case {
        const char* what;
        XSizeHints in;
        int minW, minH, maxW, maxH, baseW, baseH, incW, incH;
    };
    // Fills every field whatever the flags say, so a case can carry values whose flag is missing;
    // the "none" case shows that such values are ignored.
    auto hints = [](long flags, int minW, int minH, int maxW, int maxH, int baseW, int baseH,
                    int incW, int incH) {
        XSizeHints h{};
        h.flags = flags;
        h.min_width = minW;
        h.min_height = minH;
        h.max_width = maxW;
        h.max_height = maxH;
        h.base_width = baseW;
        h.base_height = baseH;
        h.width_inc = incW;
        h.height_inc = incH;
        return h;
    };
    // The base size, when not given, is the minimum after a crossed pair is swapped but before the
    // work area limits it: minimum 400 and maximum 300 give 300, 400 and base 300, while a minimum
    // of 2000 gives 1024 and base 2000. In the last case the height's maximum of -3 becomes 0,
    // crosses the minimum of 10, and the two are swapped to 0 and 10.
    const Case cases[] = {
        {"none", hints(0, 5, 5, 9, 9, 3, 3, 7, 7), 0, 0, 32767, 32767, 0, 0, 1, 1},
        {"only a maximum", hints(PMaxSize, 5, 5, 300, 200, 3, 3, 0, 0), 0, 0, 300, 200, 0, 0, 1, 1},
        {"crossed minimum and maximum", hints(PMinSize | PMaxSize, 400, 50, 300, 100, 0, 0, 0, 0),
         300, 50, 400, 100, 300, 50, 1, 1},
        {"minimum beyond the work area", hints(PMinSize, 2000, 900, 0, 0, 0, 0, 0, 0), 1024, 738,
         32767, 32767, 2000, 900, 1, 1},
        {"base size kept", hints(PMinSize | PBaseSize, 100, 100, 0, 0, 20, 30, 0, 0), 100, 100,
         32767, 32767, 20, 30, 1, 1},
        {"zero increments", hints(PResizeInc, 0, 0, 0, 0, 0, 0, 0, 0), 0, 0, 32767, 32767, 0, 0, 1,
         1},
        {"negative increments", hints(PResizeInc, 0, 0, 0, 0, 0, 0, -8, -3), 0, 0, 32767, 32767, 0,
         0, 1, 1},
        {"increments kept", hints(PResizeInc, 0, 0, 0, 0, 0, 0, 8, 16), 0, 0, 32767, 32767, 0, 0, 8,
         16},
        {"negative and huge sizes", hints(PMinSize | PMaxSize, -40, 10, 100000, -3, 0, 0, 1, 1), 0,
         0, 32767, 10, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // The hints are normalised in place, so each case works on a copy.
        XSizeHints h = c.in;
        NormalizeSizeHints(&h, kWorkArea);
        EXPECT_EQ(h.min_width, c.minW) << c.what;
        EXPECT_EQ(h.min_height, c.minH) << c.what;
        EXPECT_EQ(h.max_width, c.maxW) << c.what;
        EXPECT_EQ(h.max_height, c.maxH) << c.what;
        EXPECT_EQ(h.base_width, c.baseW) << c.what;
        EXPECT_EQ(h.base_height, c.baseH) << c.what;
        EXPECT_EQ(h.width_inc, c.incW) << c.what;
        EXPECT_EQ(h.height_inc, c.incH) << c.what;
        // The gravity flag is set even when the client gave no gravity, so the field can be used
        // afterwards without asking whether it was supplied.
        EXPECT_TRUE(h.flags & PWinGravity) << c.what;
    }
    XSizeHints g{};
    NormalizeSizeHints(&g, kWorkArea);
    EXPECT_EQ(g.win_gravity, NorthWestGravity);
    g = XSizeHints{};
    g.flags = PWinGravity;
    g.win_gravity = SouthEastGravity;
    NormalizeSizeHints(&g, kWorkArea);
    EXPECT_EQ(g.win_gravity, SouthEastGravity);
}

// The argument picks the source: a valid gravity such as SouthGravity is used directly, while 0
// and -1 fall back to the record's own hints. Only -1 is tried here with a geometry. Results taken
// from the table are compared by address, so they must be the table's entries and not copies.
TEST(GravityOffset, FromHintsAndAttributes) {
    Lumo l;
    l.flags = 0;
    EXPECT_EQ(l.GetGravityOffset(-1), &gGravityTable[NorthWestGravity]);
    l.sizeHints.flags = PWinGravity;
    l.sizeHints.win_gravity = StaticGravity;
    EXPECT_EQ(l.GetGravityOffset(-1), &gGravityTable[StaticGravity]);
    EXPECT_EQ(l.GetGravityOffset(0), &gGravityTable[StaticGravity]);
    EXPECT_EQ(l.GetGravityOffset(SouthGravity), &gGravityTable[SouthGravity]);
    // The X gravities run from 0 to 10, so 57 would index past the table; it has to end up as
    // NorthWestGravity for both fallback arguments.
    l.sizeHints.win_gravity = 57;  // nonsense from a client
    EXPECT_EQ(l.GetGravityOffset(-1), &gGravityTable[NorthWestGravity]);
    EXPECT_EQ(l.GetGravityOffset(0), &gGravityTable[NorthWestGravity]);
    GeometrySpec geo;
    geo.xGravity = -2;
    geo.yGravity = 0;
    l.geometry = &geo;
    l.flags = WF_GEOMETRY;
    // The geometry's own pair comes before the hints here, and the result carries its values, -2
    // and 0.
    const GravityOffset* g = l.GetGravityOffset(-1);
    EXPECT_EQ(g->x, -2);
    EXPECT_EQ(g->y, 0);
    // With WF_DESKTOP_TYPE set the geometry no longer counts. The hints still hold 57, so the
    // answer is the north-west entry again.
    l.flags = WF_GEOMETRY | WF_DESKTOP_TYPE;
    EXPECT_EQ(l.GetGravityOffset(-1), &gGravityTable[NorthWestGravity]);
}

TEST(MotifHints, DecorationBits) {
    struct Case {
        const char* what;
        // The words are flags, functions and decorations, then two that these cases leave at 0. In
        // the flags word, 1 makes the functions count and 2 the decorations.
        long hints[5];
        int count;
        // Matters for the title-only hints: the same words give title and WF_BUTTON3 when this is
        // true, and WF_BORDER as well when it is false.
        bool tnm;
        uint32_t bits;
        // Expected to be false only when the property says nothing about decorations, that is,
        // with no words at all or with neither flag set.
        bool clear;
    } cases[] = {
        {"no hints", {}, 0, true, 0x7F, false},
        {"neither flag", {0, 0x4, 0, 0, 0}, 5, true, 0x7F, false},
        {"functions all", {1, 1, 0, 0, 0}, 5, true, 0x7F, true},
        {"functions none", {1, 0, 0, 0, 0}, 5, true, 0, true},
        {"functions move and close", {1, 0x24, 0, 0, 0}, 5, true, WF_TITLE | WF_BUTTON3, true},
        {"functions resize", {1, 0x2, 0, 0, 0}, 5, true, WF_BORDER | WF_BORDER_EDGE, true},
        {"decorations all alone", {2, 0, 1, 0, 0}, 5, true, 0, true},
        {"decorations all with functions all", {3, 1, 1, 0, 0}, 5, true, 0x7F, true},
        {"decorations none", {2, 0, 0, 0, 0}, 5, true, 0, true},
        {"title only", {2, 0, 0x8, 0, 0}, 5, true, WF_TITLE | WF_BUTTON3, true},
        {"title only, minimisable transients",
         {2, 0, 0x8, 0, 0},
         5,
         false,
         WF_TITLE | WF_BUTTON3 | WF_BORDER,
         true},
        {"border and menu",
         {2, 0, 0x12, 0, 0},
         5,
         true,
         WF_BORDER | WF_BORDER_EDGE | WF_CTRLBTN,
         true},
        {"minimise needs both words", {3, 0x8, 0x20, 0, 0}, 5, true, WF_BUTTON1, true},
        {"minimise in one word only", {3, 0x8, 0x40, 0, 0}, 5, true, 0, true},
        {"close from the functions word",
         {3, 0x20, 0x4, 0, 0},
         5,
         true,
         WF_BORDER | WF_BORDER_EDGE | WF_BUTTON3,
         true},
        {"short property", {3, 0x4}, 2, true, 0, true},
    };
    // When both words count, a minimise button needs bit 0x8 in functions and 0x20 in decorations.
    // The "all" bit in decorations gives 0x7F only together with "all" in functions; alone it
    // gives 0. In the short property the flags are 3 but the third word is absent, so it counts as
    // zero and nothing is drawn, although the move bit 0x4 is set.
    for (const Case& c : cases) {
        // Starts as false for each case, so a true from the case before cannot carry over.
        bool clear = false;
        EXPECT_EQ(MotifDecorationBits(c.hints, c.count, c.tnm, &clear), c.bits) << c.what;
        EXPECT_EQ(clear, c.clear) << c.what;
    }
}

// Words are joined with single spaces, and one that contains a space is put in quotes so that it
// can still be told apart.
TEST(WindowCommand, JoinedIntoTheBuffer) {
    char buf[64];
    char* words[] = {const_cast<char*>("/usr/bin/xterm"), const_cast<char*>("-title"),
                     const_cast<char*>("my term"), const_cast<char*>("-e")};
    // The size passed is one less than the array's, because the terminating zero may land at the
    // index equal to that size.
    ASSERT_TRUE(JoinCommandWords(words, 4, buf, sizeof buf - 1));
    EXPECT_STREQ(buf, "/usr/bin/xterm -title \"my term\" -e");
    // A word that does not fit ends the text: the length so far plus the
    // word plus 2 must stay below the size.
    ASSERT_TRUE(JoinCommandWords(words, 4, buf, 22));
    // The first word has 14 characters and "-title" has 6: 14 + 6 + 2 = 22, which is not below 22,
    // so the text stops before it. With 23 it fits and the result is 21 characters long.
    EXPECT_STREQ(buf, "/usr/bin/xterm");
    ASSERT_TRUE(JoinCommandWords(words, 4, buf, 23));
    EXPECT_STREQ(buf, "/usr/bin/xterm -title");
    // A first word longer than the buffer is no command, not an overflow.
    std::string longWord(200, 'x');
    char* longWords[] = {longWord.data()};
    EXPECT_FALSE(JoinCommandWords(longWords, 1, buf, sizeof buf - 1));
    // A failed call still leaves a terminated, empty string, not the text of the call before.
    EXPECT_STREQ(buf, "");
    char* empty[] = {const_cast<char*>("")};
    EXPECT_FALSE(JoinCommandWords(empty, 1, buf, sizeof buf - 1));
    EXPECT_FALSE(JoinCommandWords(nullptr, 0, buf, sizeof buf - 1));
    // Without a buffer it only tells whether there is a command.
    EXPECT_TRUE(JoinCommandWords(words, 4, nullptr, 0));
    // Every result fits the buffer whatever the words.
    for (int room = 1; room < 40; ++room) {
        // The largest room is 39, so the byte checked after the permitted range, small[room + 1],
        // is at most index 40, the last one here.
        char small[41];
        // Filling with a visible character serves both checks: a missing terminator makes strlen
        // run on past the room, and a write too far replaces the 'Z' behind it.
        std::memset(small, 'Z', sizeof small);
        JoinCommandWords(words, 4, small, room);
        EXPECT_LE(std::strlen(small), static_cast<size_t>(room)) << room;
        EXPECT_EQ(small[room + 1], 'Z') << room;
    }
}

// Covers a fresh record's defaults, then a chain of owner, middle and leaf along which flags
// travel down and the search for the top owner travels up.
TEST(LumoRecord, FlagsAndTransients) {
    Lumo owner, middle, leaf;
    EXPECT_EQ(owner.flags, WF_UNSET);
    EXPECT_EQ(owner.page, INT64_MAX);
    EXPECT_EQ(owner.shadow, -1);
    EXPECT_EQ(owner.ownOpacity, 0xFFFFFFFFu);
    EXPECT_TRUE(owner.firstShow);
    // 0x10000 is 1.0 in the 16.16 fixed-point numbers of XRender, so a new thumbnail is not
    // scaled.
    EXPECT_EQ(owner.thumbTransform.matrix[1][1], 0x10000);
    // The first real flag replaces WF_UNSET instead of being added to it, hence the test for
    // equality.
    owner.SetFlags(WF_TITLE);
    EXPECT_EQ(owner.flags, WF_TITLE);
    owner.transients.InsertTail(&middle);
    middle.transients.InsertTail(&leaf);
    // The list leads down to the transients and transientOwner leads back up. Both directions are
    // linked by hand here, since the checks below use each of them.
    middle.transientOwner = &owner;
    leaf.transientOwner = &middle;
    owner.SetFlags(WF_STICKY);
    // Stickiness reaches transients of transients, not just the direct ones. Clearing WF_TITLE on
    // the owner must leave it alone; clearing WF_STICKY takes it from the whole chain.
    EXPECT_TRUE(middle.HasFlag(WF_STICKY));
    EXPECT_TRUE(leaf.HasFlag(WF_STICKY));
    owner.ResetFlags(WF_TITLE);
    EXPECT_TRUE(leaf.HasFlag(WF_STICKY));
    owner.ResetFlags(WF_STICKY);
    EXPECT_FALSE(middle.HasFlag(WF_STICKY));
    EXPECT_FALSE(leaf.HasFlag(WF_STICKY));
    // The search goes through all depths, but only downwards.
    EXPECT_TRUE(owner.HasTransient(&leaf));
    EXPECT_FALSE(leaf.HasTransient(&owner));
    EXPECT_EQ(leaf.GetTopTransientOwner(), &owner);
    EXPECT_EQ(owner.GetTopTransientOwner(), nullptr);
    // An owner that is transient for the root: the direct owner.
    Lumo root;
    gRootLumo = &root;
    owner.transientOwner = &root;
    EXPECT_EQ(middle.GetTopTransientOwner(), &owner);
    // The root record is a local of this test, so both pointers to it are taken back before it
    // goes out of scope.
    owner.transientOwner = nullptr;
    gRootLumo = nullptr;
    owner.transients.Clear(false, false);
    middle.transients.Clear(false, false);
}

// A direction is fixed only when base, minimum and maximum all agree, as with 100, 100 and 100. A
// base of 0 or 90 beside the same limits leaves it resizable. Width and height are judged
// separately.
TEST(LumoRecord, Resizable) {
    Lumo l;
    EXPECT_TRUE(l.IsHeightResizable());
    l.sizeHints.base_height = l.sizeHints.min_height = l.sizeHints.max_height = 100;
    EXPECT_FALSE(l.IsHeightResizable());
    l.sizeHints.base_height = 0;
    EXPECT_TRUE(l.IsHeightResizable());
    l.sizeHints.base_height = 90;
    EXPECT_TRUE(l.IsHeightResizable());
    l.sizeHints.base_width = l.sizeHints.min_width = l.sizeHints.max_width = 50;
    EXPECT_FALSE(l.IsWidthResizable());
}

// A client that names no machine counts as local; otherwise its name must equal gHostName. That is
// a global, so it is emptied at the end for the tests that follow.
TEST(LumoRecord, LocalClient) {
    Lumo l;
    EXPECT_TRUE(l.IsLocalClient());  // no WM_CLIENT_MACHINE
    std::snprintf(gHostName, sizeof gHostName, "here");
    l.clientMachine = strdup("elsewhere");
    EXPECT_FALSE(l.IsLocalClient());
    std::free(l.clientMachine);
    l.clientMachine = strdup("here");
    EXPECT_TRUE(l.IsLocalClient());
    gHostName[0] = '\0';
}

// Errors of requests that no trap covers: each would have been a crash
// with Xlib's default handler.
int gUntrappedErrors = 0;
// Xlib keeps one error handler for the whole process, so this also sees errors on the test
// client's connection. It ignores the returned value; returning at all is what keeps the process
// running.
int CountUntrapped(Display*, XErrorEvent* e) {
    if (!XErrorIsTrapped(e)) ++gUntrappedErrors;
    return 0;
}

// The readers against windows of a real client on a private X server.
class PropertyReaders : public ::testing::Test {
protected:
    // Two connections are in play: gDisplay for the code under test and the client's own for the
    // windows it owns. The globals are filled in order of need: the screen rectangles come before
    // the desktop size, which is read from them.
    void SetUp() override {
        xvfb = std::make_unique<harness::Xvfb>();
        ASSERT_TRUE(xvfb->ok());
        gDisplay = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gUntrappedErrors = 0;
        XSetErrorHandler(CountUntrapped);
        gScreen = DefaultScreen(gDisplay);
        gRoot = DefaultRootWindow(gDisplay);
        ASSERT_TRUE(InternAtoms());
        InitScreenRects();
        ZorDesktopWidth = static_cast<int>(gScreenRect.width);
        ZorDesktopHeight = static_cast<int>(gScreenRect.height);
        gLumoContext = XUniqueContext();
        client = std::make_unique<harness::XClient>(xvfb->display());
        ASSERT_TRUE(client->ok());
        win = client->CreateWindow(10, 10, 200, 100, "reader test");
        // Requests on different connections have no fixed order between them. The sync makes sure
        // the server knows the window before gDisplay asks about it, and the same holds for every
        // later client sync.
        client->Sync();
        lumo.client = win;
    }
    void TearDown() override {
        // Errors arrive late, so the connection is synced before they are counted. The pointer is
        // tested because TearDown also runs after a failed assertion in SetUp.
        if (gDisplay) XSync(gDisplay, False);
        EXPECT_EQ(gUntrappedErrors, 0);
        // Both connections are closed before the server goes away; losing the server under an open
        // connection would end the process at its next use.
        client.reset();
        if (gDisplay) XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        xvfb.reset();
    }
    // Xlib takes 32-bit items as an array of long, whatever the size of long, which is why the
    // values are held that way. The type is a parameter because Motif hints, windows and WM_STATE
    // are written through here too.
    void SetCardinals(Window w, const char* prop, Atom type, std::vector<long> v) {
        XChangeProperty(client->dpy(), w, client->atom(prop), type, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(v.data()), static_cast<int>(v.size()));
        client->Sync();
    }
    std::unique_ptr<harness::Xvfb> xvfb;
    std::unique_ptr<harness::XClient> client;
    Window win = 0;
    Lumo lumo;
};

TEST_F(PropertyReaders, NormalHintsProtocolsAndClass) {
    XSizeHints h{};
    h.flags = PMinSize | PResizeInc;
    h.min_width = 5000;
    h.min_height = 20;
    h.width_inc = 0;
    h.height_inc = 12;
    XSetWMNormalHints(client->dpy(), win, &h);
    Atom protocols[] = {client->atom("WM_DELETE_WINDOW"), client->atom("WM_TAKE_FOCUS")};
    XSetWMProtocols(client->dpy(), win, protocols, 2);
    client->Sync();
    // The reader takes its limit from this global, so it is set before the call: the minimum of
    // 5000 becomes 1280, while the base size that follows from it stays 5000.
    gWorkArea = Rect{0, 0, 1280, 1000};
    lumo.GetWMNormalHints();
    EXPECT_EQ(lumo.sizeHints.min_width, 1280);
    EXPECT_EQ(lumo.sizeHints.base_width, 5000);
    EXPECT_EQ(lumo.sizeHints.width_inc, 1);
    EXPECT_EQ(lumo.sizeHints.height_inc, 12);
    EXPECT_EQ(lumo.sizeHints.max_width, 32767);
    EXPECT_EQ(lumo.sizeHints.win_gravity, NorthWestGravity);
    lumo.GetWMProtocols();
    EXPECT_TRUE(lumo.HasFlag(WF_DELETE_WINDOW));
    EXPECT_TRUE(lumo.HasFlag(WF_TAKE_FOCUS));
    // Taking the protocols away does not clear the flags.
    XSetWMProtocols(client->dpy(), win, protocols, 0);
    client->Sync();
    lumo.GetWMProtocols();
    EXPECT_TRUE(lumo.HasFlag(WF_DELETE_WINDOW));
}

TEST_F(PropertyReaders, TitlesInUtf8) {
    // Tells whether the kind of name asked for was found, as opposed to the other kind standing in
    // for it. The returned text belongs to the caller, who frees it.
    bool matched = true;
    char* t = GetWindowTitle(win, false, &matched);
    EXPECT_STREQ(t, "reader test");
    EXPECT_TRUE(matched);
    std::free(t);
    // Holds a two-byte and a three-byte character. WM_NAME still says "reader test", so getting
    // this text back shows that _NET_WM_NAME comes first.
    const char utf8[] = "caf\xc3\xa9 \xe2\x82\xac";
    XChangeProperty(client->dpy(), win, client->atom("_NET_WM_NAME"), client->atom("UTF8_STRING"),
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(utf8),
                    static_cast<int>(std::strlen(utf8)));
    client->Sync();
    t = GetWindowTitle(win, false, &matched);
    EXPECT_STREQ(t, utf8);
    std::free(t);
    // Only an icon name: the window name falls back to it.
    Window other = client->CreateWindow(0, 0, 10, 10, "");
    // Removes the property altogether, so that there is no window name rather than an empty one.
    XDeleteProperty(client->dpy(), other, XA_WM_NAME);
    XSetIconName(client->dpy(), other, "iconic");
    client->Sync();
    t = GetWindowTitle(other, false, &matched);
    EXPECT_STREQ(t, "iconic");
    EXPECT_FALSE(matched);
    std::free(t);
    t = GetWindowTitle(other, true, &matched);
    EXPECT_TRUE(matched);
    std::free(t);
    lumo.ReadName();
    EXPECT_STREQ(lumo.name, utf8);
}

TEST_F(PropertyReaders, MotifHintsAndTransientFor) {
    SetCardinals(win, "_MOTIF_WM_HINTS", client->atom("_MOTIF_WM_HINTS"), {2, 0, 0x8, 0, 0});
    // The reader takes this setting from the global; with true, the title-only words give the same
    // bits as in the table of MotifHints.
    TransientNotMinimizable = true;
    ReadMotifHints(&lumo);
    EXPECT_EQ(lumo.flags & 0xFF, WF_TITLE | WF_BUTTON3);
    // A CARDINAL property is read as well; a short one counts with zeros.
    SetCardinals(win, "_MOTIF_WM_HINTS", XA_CARDINAL, {2, 0});
    ReadMotifHints(&lumo);
    EXPECT_EQ(lumo.flags & 0xFF, 0u);
    // A property of the wrong format is no Motif hint at all: every
    // decoration, but the border edge only comes back to a window that
    // still had it.
    XChangeProperty(client->dpy(), win, client->atom("_MOTIF_WM_HINTS"), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>("xxxxxxxx"), 8);
    client->Sync();
    ReadMotifHints(&lumo);
    // The step before left the low byte at 0, so the window no longer had its border edge and does
    // not get it back.
    EXPECT_EQ(lumo.flags & 0x7F, 0x7Fu & ~WF_BORDER_EDGE);

    // Transient for the root: an ordinary window with both buttons.
    XSetTransientForHint(client->dpy(), win, DefaultRootWindow(client->dpy()));
    client->Sync();
    // Clears what the Motif steps set, so the two buttons found below can only come from the
    // transient hint.
    lumo.flags = 0;
    lumo.GetTransientForHint();
    EXPECT_FALSE(lumo.HasFlag(WF_TRANSIENT));
    EXPECT_TRUE(lumo.HasFlag(WF_BUTTON1 | WF_BUTTON2));
    // Transient for an on-top window: becomes on-top, last in the list.
    Lumo owner;
    owner.client = client->CreateWindow(0, 0, 10, 10, "owner");
    owner.flags = WF_ONTOP;
    client->Sync();
    // Ties the owner's window to its record. WM_TRANSIENT_FOR holds only a window id, and this is
    // how the record behind it can be found.
    XSaveContext(gDisplay, owner.client, gLumoContext, reinterpret_cast<XPointer>(&owner));
    XSetTransientForHint(client->dpy(), win, owner.client);
    client->Sync();
    lumo.GetTransientForHint();
    EXPECT_TRUE(lumo.HasFlag(WF_TRANSIENT));
    EXPECT_TRUE(lumo.HasFlag(WF_ONTOP));
    EXPECT_EQ(lumo.transientOwner, &owner);
    EXPECT_EQ(gDesktop.onTopWindows.tail->item, &lumo);
    EXPECT_TRUE(owner.transients.Contains(&lumo));
    // The hint taken away unlinks it again.
    XDeleteProperty(client->dpy(), win, XA_WM_TRANSIENT_FOR);
    client->Sync();
    lumo.GetTransientForHint();
    EXPECT_EQ(lumo.transientOwner, nullptr);
    EXPECT_FALSE(owner.transients.Contains(&lumo));
    // The on-top list is global and would keep pointing at this test's record; the context entry
    // for the local owner is removed for the same reason.
    gDesktop.onTopWindows.Clear(false, false);
    XDeleteContext(gDisplay, owner.client, gLumoContext);
}

TEST_F(PropertyReaders, StrutsAndWindowQueries) {
    // The first four values are left, right, top and bottom, so 30 is reserved at the bottom. The
    // last two are the start and end of that strip: from 100 to 900 gives x = 100 and a width of
    // 800.
    SetCardinals(win, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL,
                 {0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 100, 900});
    EXPECT_TRUE(lumo.ReadStrut(None));
    EXPECT_EQ(lumo.strutRects[3],
              (Rect{100, static_cast<int32_t>(gScreenRect.height) - 30, 800, 30}));
    EXPECT_FALSE(lumo.ReadStrut(None));  // unchanged
    // Thirteen values are no strut.
    SetCardinals(win, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL, std::vector<long>(13, 5));
    // The result tells whether the strut changed, not whether there is one. Going from a bottom
    // strut to none is a change, so this is true although HasStrut is false.
    EXPECT_TRUE(lumo.ReadStrut(None));
    EXPECT_FALSE(lumo.HasStrut());
    // Another atom reads nothing.
    EXPECT_FALSE(lumo.ReadStrut(XA_NET_WM_NAME));

    SetCardinals(win, "_NET_WM_PID", XA_CARDINAL, {4242});
    int pid = 0;
    GetWindowPid(win, &pid);
    EXPECT_EQ(pid, 4242);
    // A user-time window carries the time.
    Window timeWin = client->CreateWindow(0, 0, 1, 1, "time");
    SetCardinals(timeWin, "_NET_WM_USER_TIME", XA_CARDINAL, {777});
    // The property on the main window holds only the id of the other window; the time itself is
    // read from there.
    SetCardinals(win, "_NET_WM_USER_TIME_WINDOW", XA_WINDOW, {static_cast<long>(timeWin)});
    Time t = 0;
    EXPECT_TRUE(GetUserTime(win, &t));
    EXPECT_EQ(t, 777u);
    // Two items are not a user time.
    SetCardinals(timeWin, "_NET_WM_USER_TIME", XA_CARDINAL, {1, 2});
    EXPECT_FALSE(GetUserTime(win, &t));

    int state = 0;
    EXPECT_FALSE(IsManageableWindow(win, &state));  // unmapped, no WM_STATE
    // The window is still unmapped; the state left on it is what makes it manageable, and it is
    // handed back through the pointer.
    SetCardinals(win, "WM_STATE", client->atom("WM_STATE"), {IconicState, 0});
    EXPECT_TRUE(IsManageableWindow(win, &state));
    EXPECT_EQ(state, IconicState);
    XSetWindowAttributes a{};
    // Such a window asks to be left alone by window managers, so it is refused even though it is
    // mapped.
    a.override_redirect = True;
    Window popup =
        XCreateWindow(client->dpy(), DefaultRootWindow(client->dpy()), 0, 0, 5, 5, 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XMapWindow(client->dpy(), popup);
    client->Sync();
    EXPECT_FALSE(IsManageableWindow(popup, &state));
    EXPECT_EQ(GetTopLevelAncestor(win), win);
    // The search includes the window it starts from.
    EXPECT_EQ(FindWindowWithProperty(win, client->atom("WM_STATE")), win);

    // Fields are numbered from 0 and the caller frees the result. The last field, which no
    // separator follows, gives nullptr, and so do a negative index and an empty separator.
    char* f = GetNthField("a,b,c", 1, ",");
    EXPECT_STREQ(f, "b");
    std::free(f);
    EXPECT_EQ(GetNthField("a,b,c", 2, ","), nullptr);
    f = GetNthField("a,b,c", 0, ",");
    EXPECT_STREQ(f, "a");
    std::free(f);
    EXPECT_EQ(GetNthField("a,b", -1, ","), nullptr);
    EXPECT_EQ(GetNthField("a,b", 0, ""), nullptr);
}

TEST_F(PropertyReaders, PropertyNotifyIsFollowed) {
    // A managed record for the window; the event as the dispatcher passes it.
    gDesktop.windows.InsertTail(&lumo);
    gRootLumo = new Lumo(gRoot, 0);
    gWorkArea = gScreenRect;
    // Builds the event by hand, with no value in it: the handler has to read the property itself,
    // so each property is written and synced before this is called. Atoms are the same for all
    // connections to a server, so the client's can be used.
    auto notify = [&](const char* prop) {
        XPropertyEvent e{};
        e.type = PropertyNotify;
        e.window = win;
        e.atom = client->atom(prop);
        e.state = PropertyNewValue;
        HandleClientPropertyNotify(&e);
    };
    XSizeHints h{};
    h.flags = PResizeInc;
    h.width_inc = 0;
    h.height_inc = 9;
    XSetWMNormalHints(client->dpy(), win, &h);
    client->Sync();
    notify("WM_NORMAL_HINTS");
    EXPECT_EQ(lumo.sizeHints.width_inc, 1);
    EXPECT_EQ(lumo.sizeHints.height_inc, 9);

    XStoreName(client->dpy(), win, "renamed");
    client->Sync();
    notify("WM_NAME");
    EXPECT_STREQ(lumo.name, "renamed");

    // A strut makes the window a dock and moves the work area.
    SetCardinals(win, "_NET_WM_STRUT", XA_CARDINAL, {0, 0, 40, 0});
    notify("_NET_WM_STRUT");
    EXPECT_TRUE(lumo.HasFlag(WF_STICKY));
    EXPECT_FALSE(lumo.HasFlag(WF_BUTTON1 | WF_BUTTON2));
    // The third strut value is the top, so the work area starts 40 lower and is 40 less high.
    EXPECT_EQ(gWorkArea.y, 40);
    EXPECT_EQ(gWorkArea.height, gScreenRect.height - 40);
    // The new work area is written on gDisplay but read back on the client's connection, so it has
    // to reach the server first.
    XSync(gDisplay, False);
    auto area = client->GetCardinals(client->root(), "_NET_WORKAREA");
    ASSERT_TRUE(area);
    EXPECT_EQ(*area, (std::vector<long>{0, 40, static_cast<long>(gScreenRect.width),
                                        static_cast<long>(gScreenRect.height) - 40}));

    // Events for windows that are not managed change nothing.
    XPropertyEvent stray{};
    stray.window = client->CreateWindow(0, 0, 5, 5, "stray");
    stray.atom = XA_NET_WM_STRUT;
    // The atom is one the handler acts on, but the window has no record in the list, so the top
    // stays at 40.
    HandleClientPropertyNotify(&stray);
    EXPECT_EQ(gWorkArea.y, 40);

    // The list is emptied first, because the record in it is a member of the fixture and must not
    // be left behind in a global.
    gDesktop.windows.Clear(false, false);
    delete gRootLumo;
    gRootLumo = nullptr;
}

TEST_F(PropertyReaders, AClientThatDiesMidReadIsHarmless) {
    XSizeHints h{};
    h.flags = PMaxSize;
    h.max_width = 300;
    h.max_height = 200;
    // Gives the window a maximum of 300 before it is destroyed, so the 32767 found below shows
    // that nothing was read from it.
    XSetWMNormalHints(client->dpy(), win, &h);
    client->Sync();
    XDestroyWindow(client->dpy(), win);
    client->Sync();
    // Every reader treats the vanished window as having no properties; the
    // errors are trapped, not fatal.
    lumo.GetWMNormalHints();
    EXPECT_EQ(lumo.sizeHints.max_width, 32767);
    lumo.GetWMProtocols();
    lumo.GetTransientForHint();
    ReadMotifHints(&lumo);
    lumo.GetSMClientId();
    lumo.GetWindowRole();
    lumo.GetColormapWindows();
    // There was no strut before and there is none now, so nothing changed.
    EXPECT_FALSE(lumo.ReadStrut(None));
    lumo.GetClientMachine();
    // The machine name becomes an empty string, not a null pointer. The title below is likewise an
    // empty string that must be freed, and the flag pointer may be null.
    EXPECT_STREQ(lumo.clientMachine, "");
    char buf[64];
    EXPECT_FALSE(GetWindowCommand(&lumo, buf, sizeof buf - 1));
    char* t = GetWindowTitle(win, false, nullptr);
    EXPECT_STREQ(t, "");
    std::free(t);
    // These two send to the vanished window instead of reading from it. Their errors may come only
    // after the calls return, so the sync below brings them in before TearDown checks the count.
    lumo.SetWMState(NormalState);
    lumo.SendConfigureNotify();
    XSync(gDisplay, False);
}

}  // namespace
