// The XSETTINGS list, its wire bytes and the manager on a private server.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on

#include <cstring>
#include <string>
#include <vector>

#include "harness/xvfb.h"
#include "services/xsettings_fill.h"
#include "services/xsettings_list.h"
#include "services/xsettings_manager.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the bytes instead of casting the pointer, since the offset need not be aligned. The value
// is read in the byte order of the host, which is the order the encoder is expected to use.
uint32_t U32(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t U16(const Bytes& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// The names of the encoded settings, in property order.
std::vector<std::string> EncodedNames(const Bytes& b) {
    std::vector<std::string> names;
    // The header takes 12 bytes: the byte order mark with three bytes of padding, the serial at 4
    // and the number of settings at 8.
    size_t at = 12;
    for (uint32_t i = 0; i < U32(b, 8); ++i) {
        uint8_t type = b[at];
        uint16_t len = U16(b, at + 2);
        names.emplace_back(reinterpret_cast<const char*>(b.data() + at + 4), len);
        // Steps over the type and name length, the name padded to a multiple of 4, and the
        // last-change serial. A name of 9 bytes takes 12, one of 8 stays at 8. After this the
        // offset is at the value, whose size depends on the type.
        at += 4 + ((len + 3u) & ~3u) + 4;
        if (type == 0) at += 4;
        if (type == 1) at += 4 + ((U32(b, at) + 3u) & ~3u);
        if (type == 2) at += 8;
    }
    // The walk has to end exactly at the last byte, which catches wrong padding or a wrong length
    // even when the names look right.
    EXPECT_EQ(at, b.size());
    return names;
}

// The settings list is global, so it is emptied before and after each test to keep one test's
// entries out of the next.
class XSettingsListTest : public ::testing::Test {
protected:
    void SetUp() override { gXSettingsList.clear(); }
    void TearDown() override { gXSettingsList.clear(); }
};

TEST_F(XSettingsListTest, StringSettingWireBytes) {
    // The 7 is the serial stored with this one setting. It is distinct from the 3 given to the
    // encoder below, which is the serial of the whole property.
    ASSERT_EQ(XSettingsListSetString("Xft/RGBA", "rgb", 7), kXSettingsOk);
    Bytes b = EncodeXSettings(gXSettingsList, 3);
    // The 24 bytes are 4 for type and name length, 8 for the name, 4 for the last change, 4 for
    // the string length and 4 for "rgb" with its padding.
    ASSERT_EQ(b.size(), 12u + 24u);
    const uint16_t probe = 1;
    // The first byte of a 16-bit 1 in memory is 1 on a little-endian host, where the mark must be
    // 0; a big-endian host must write 1.
    EXPECT_EQ(b[0], *reinterpret_cast<const unsigned char*>(&probe) == 1 ? 0 : 1);
    EXPECT_EQ(b[1] | b[2] | b[3], 0);
    EXPECT_EQ(U32(b, 4), 3u);
    EXPECT_EQ(U32(b, 8), 1u);
    const Bytes setting(b.begin() + 12, b.end());
    EXPECT_EQ(setting[0], 1);  // string
    EXPECT_EQ(setting[1], 0);
    EXPECT_EQ(U16(setting, 2), 8);
    EXPECT_EQ(std::string(setting.begin() + 4, setting.begin() + 12), "Xft/RGBA");
    EXPECT_EQ(U32(setting, 12), 7u);  // last change
    EXPECT_EQ(U32(setting, 16), 3u);
    EXPECT_EQ(std::string(setting.begin() + 20, setting.begin() + 23), "rgb");
    EXPECT_EQ(setting[23], 0);
}

TEST_F(XSettingsListTest, IntegerAndColourLengthsAndNamePadding) {
    XSetting colour;
    colour.name = "Gtk/Color";  // 9 bytes, padded to 12
    colour.type = kXSettingColor;
    colour.color = {1, 2, 3, 4};
    ASSERT_EQ(XSettingsListSet(colour, 0), kXSettingsOk);
    ASSERT_EQ(XSettingsListSetInt("Net/DoubleClickTime", -5, 0), kXSettingsOk);
    Bytes b = EncodeXSettings(gXSettingsList, 0);
    // Colour: 12 + P(12) + 16 - 12 = P + 16 = 28; integer: P(20) + 12 = 32.
    ASSERT_EQ(b.size(), 12u + 28u + 32u);
    // The colour value starts at byte 32: header 12, setting head 4, padded name 12, serial 4. Its
    // channels are 16 bits wide, so the fourth one lies 6 bytes further on.
    EXPECT_EQ(U16(b, 12 + 4 + 12 + 4), 1);      // red
    EXPECT_EQ(U16(b, 12 + 4 + 12 + 4 + 6), 4);  // alpha
    int32_t v;
    // "Gtk/Color" sorts before "Net/DoubleClickTime", so the integer setting starts at byte 40.
    // Its name of 19 bytes is padded to 20, which puts the value at byte 68, the last four of the
    // 72.
    std::memcpy(&v, b.data() + 12 + 28 + 4 + 20 + 4, 4);
    EXPECT_EQ(v, -5);
}

TEST_F(XSettingsListTest, NamesInByteOrderAndSameValueKeepsSerial) {
    // Entered out of order on purpose. The checks by index further down need the list itself to be
    // sorted, not just the encoded bytes.
    XSettingsListSetInt("Xft/DPI", 98304, 0);
    XSettingsListSetInt("Net/DoubleClickTime", 400, 0);
    XSettingsListSetString("Gtk/FontName", "Sans 10", 0);
    XSettingsListSetInt("Net/Z", 1, 0);
    XSettingsListSetInt("Net/a", 1, 0);  // lower case sorts after upper case
    EXPECT_EQ(EncodedNames(EncodeXSettings(gXSettingsList, 0)),
              (std::vector<std::string>{"Gtk/FontName", "Net/DoubleClickTime", "Net/Z", "Net/a",
                                        "Xft/DPI"}));

    // Setting the value it already has succeeds but leaves the last change at 0, although serial 9
    // was given. The real change to 500 below takes the 9.
    EXPECT_EQ(XSettingsListSetInt("Net/DoubleClickTime", 400, 9), kXSettingsOk);
    EXPECT_EQ(gXSettingsList.size(), 5u);
    EXPECT_EQ(gXSettingsList[1].lastChange, 0u);
    XSettingsListSetInt("Net/DoubleClickTime", 500, 9);
    EXPECT_EQ(gXSettingsList.size(), 5u);
    EXPECT_EQ(gXSettingsList[1].lastChange, 9u);
    EXPECT_EQ(gXSettingsList[1].intValue, 500);
    // Another type under the same name replaces the entry.
    XSettingsListSetString("Net/DoubleClickTime", "x", 10);
    EXPECT_EQ(gXSettingsList.size(), 5u);
    EXPECT_EQ(gXSettingsList[1].type, kXSettingString);
    EXPECT_EQ(XSettingsListDelete("Net/none"), kXSettingsNoEntry);
    EXPECT_EQ(XSettingsListDelete("Net/Z"), kXSettingsOk);
    EXPECT_EQ(gXSettingsList.size(), 4u);
}

// A name is published when the family is followed by a dash, a size and a colon, and the dash then
// becomes a space. "Sans-10" has no colon, and in "Sans:10-x" the colon comes before the dash, so
// both are refused.
TEST(XSettingsFill, GtkFontName) {
    struct Case {
        const char* font;
        const char* name;  // null: not published
    } cases[] = {
        {"Sans-10:bold", "Sans 10"}, {"DejaVu Sans-12:", "DejaVu Sans 12"},
        {"Sans", nullptr},           {"Sans-10", nullptr},
        {"Sans:10-x", nullptr},      {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        char out[520];
        bool ok = GtkFontNameFromFont(c.font, out, sizeof out);
        EXPECT_EQ(ok, c.name != nullptr) << (c.font ? c.font : "(null)");
        if (ok && c.name) {
            EXPECT_STREQ(out, c.name);
        }
    }
    std::string longFamily(400, 'f');
    char out[520];
    ASSERT_TRUE(GtkFontNameFromFont((longFamily + "-9:x").c_str(), out, sizeof out));
    // The family of 400 letters is cut to 255, yet the size after it must still be found and
    // appended.
    EXPECT_EQ(std::string(out), std::string(255, 'f') + " 9");
}

class XSettingsManagerTest : public XSettingsListTest {
protected:
    void SetUp() override {
        XSettingsListTest::SetUp();
        ASSERT_TRUE(xvfb.ok());
        dpy = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override {
        // gtest runs TearDown even when an assertion in SetUp failed, so the display may still be
        // null here.
        if (dpy) XCloseDisplay(dpy);
        XSettingsListTest::TearDown();
    }
    // Reads the settings property of a manager window; its type is the same atom as its name. The
    // length limit counts units of 4 bytes, so up to 256 KiB are read. A missing property or a
    // format other than 8 gives an empty result.
    Bytes Published(Window w) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        Atom prop = XInternAtom(dpy, "_XSETTINGS_SETTINGS", False);
        Bytes out;
        if (XGetWindowProperty(dpy, w, prop, 0, 1 << 16, False, prop, &type, &format, &n, &after,
                               &data) == Success &&
            data && format == 8)
            out.assign(data, data + n);
        if (data) XFree(data);
        return out;
    }
    // Two screens, so that a manager can be tried on each. The server is a member and so outlives
    // the connection, which TearDown closes first.
    harness::Xvfb xvfb{{"-screen", "0", "640x480x24", "-screen", "1", "320x240x24"}};
    Display* dpy = nullptr;
};

void CountCall(void* data) { ++*static_cast<int*>(data); }

TEST_F(XSettingsManagerTest, OwnsSelectionPerScreenAndCountsSerials) {
    ASSERT_EQ(ScreenCount(dpy), 2);
    int terminated = 0;
    EXPECT_FALSE(XSettingsManagerCheckRunning(dpy, 0));
    XSettingsManager* m0 = XSettingsManagerNew(dpy, 0, CountCall, &terminated);
    XSettingsManager* m1 = XSettingsManagerNew(dpy, 1, CountCall, &terminated);
    ASSERT_TRUE(m0 && m1);
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(XSettingsManagerCheckRunning(dpy, 0));
    // The selection name ends in the screen number, so the managers of two screens do not compete
    // for one selection.
    EXPECT_EQ(XGetSelectionOwner(dpy, XInternAtom(dpy, "_XSETTINGS_S1", False)), m1->window);

    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(dpy, m1->window, &a));
    EXPECT_EQ(a.root, RootWindow(dpy, 1));
    // One pixel at -1,-1 without a border lies wholly outside the visible screen.
    EXPECT_EQ(a.x, -1);
    EXPECT_EQ(a.y, -1);
    EXPECT_EQ(a.width, 1);
    EXPECT_EQ(a.border_width, 0);

    XSettingsManagerSetInt(m0, "Net/DoubleClickTime", 400);
    EXPECT_EQ(XSettingsManagerNotify(m0), 0);
    EXPECT_EQ(XSettingsManagerNotify(m1), 0);
    Bytes first = Published(m0->window);
    ASSERT_GE(first.size(), 12u);
    EXPECT_EQ(U32(first, 4), 0u);
    // Both managers publish the same global list, and both are at their first serial, 0, so the
    // bytes must be identical.
    EXPECT_EQ(Published(m1->window), first);  // the same settings on both screens
    XSettingsManagerSetInt(m0, "Net/DoubleClickTime", 400);
    XSettingsManagerNotify(m0);
    Bytes second = Published(m0->window);
    // Notifying again moves the serial of the property to 1 even though no value changed. The
    // setting's own serial, at byte 12 + 4 + 20 = 36, stays at 0.
    EXPECT_EQ(U32(second, 4), 1u);
    EXPECT_EQ(U32(second, 12 + 4 + 20), 0u) << "an unchanged value keeps its serial";
    XSettingsManagerSetInt(m0, "Net/DoubleClickTime", 300);
    XSettingsManagerNotify(m0);
    // Two publications, 0 and 1, came before, so the changed value is stamped with 2.
    EXPECT_EQ(U32(Published(m0->window), 12 + 4 + 20), 2u);

    // Another program taking the selection ends the manager's ownership
    // (the server tells only an owner of another connection).
    Display* otherDpy = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(otherDpy, nullptr);
    Window other = XCreateSimpleWindow(otherDpy, DefaultRootWindow(otherDpy), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(otherDpy, m0->selectionAtom, other, CurrentTime);
    // The other connection is synced first, so the server has handled the takeover before the sync
    // on dpy collects the resulting event.
    XSync(otherDpy, False);
    XSync(dpy, False);
    bool cleared = false;
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        // The manager of screen 1 is asked first and must decline, otherwise it would swallow an
        // event meant for screen 0.
        if (XSettingsManagerProcessEvent(m1, &ev))
            ADD_FAILURE() << "screen 1 took screen 0's event";
        if (XSettingsManagerProcessEvent(m0, &ev)) cleared = true;
    }
    EXPECT_TRUE(cleared);
    // Just the manager that lost its selection calls back; the one on screen 1 shares the counter
    // and would make it 2.
    EXPECT_EQ(terminated, 1);
    XCloseDisplay(otherDpy);
    XSettingsManagerDestroy(m0);
    XSettingsManagerDestroy(m1);
}

}  // namespace
