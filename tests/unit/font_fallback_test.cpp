// Text in scripts the slot's font lacks: with fontconfig knowing DejaVu, a
// CJK font and a symbol font, the slot text functions draw and measure the
// characters DejaVu has not with the font that has them, and keep DejaVu
// for the rest.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>
// clang-format on
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "config/set_variable.h"
#include "config/slot_fonts.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "harness/process.h"
#include "harness/xvfb.h"
#include "widgets/font_fallback.h"
#include "widgets/font_slots.h"
#include "widgets/text_draw.h"
#include "widgets/xft_settings.h"

namespace {

const char* const kFont = "DejaVu Sans:pixelsize=14:antialias=false:hinting=false";
const char* const kCjk = "\xe6\xbc\xa2\xe5\xad\x97\xe6\x96\x87";  // three ideographs
const char* const kEmoji = "\xf0\x9f\x8c\x8d\xf0\x9f\x9a\x80";  // two emoji
// Two characters no installed font has (unassigned code points).
const char* const kNoFont = "\xcd\xb8\xcd\xb9";

class FontconfigEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        harness::WriteFile(dir_ / "fonts.conf",
                           "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                           "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                           "<dir>/usr/share/fonts/truetype/droid</dir>\n"
                           "<dir>/usr/share/fonts/truetype/ancient-scripts</dir>\n<cachedir>" +
                               (dir_ / "cache") + "</cachedir>\n</fontconfig>\n");
        setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1);
    }
    void TearDown() override { FinishFontconfig(); }

private:
    harness::TempDir dir_;
};
const auto* const gFontconfig = ::testing::AddGlobalTestEnvironment(new FontconfigEnvironment);

using Pixels = std::set<std::pair<int, int>>;

class FallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.ok());
        std::setlocale(LC_ALL, "C.UTF-8");
        gUtf8Locale = true;
        UseXft = true;
        gXftForcedAntialias = false;
        saved = DefaultFont;
        DefaultFont = nullptr;
        gDisplay = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gScreen = DefaultScreen(gDisplay);
        gRoot = RootWindow(gDisplay, gScreen);
        gDepth = DefaultDepth(gDisplay, gScreen);
        SetOwnedText(&DefaultFont, kFont);
        CreateFonts();
        ASSERT_NE(gSlotXftFonts[0], nullptr);
    }
    void TearDown() override {
        FreeFonts();
        if (gDisplay) XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        SetOwnedText(&DefaultFont, nullptr);
        DefaultFont = saved;
        std::setlocale(LC_ALL, "C");
    }
    // The black pixels of a text drawn at (10, 30) on white, by the slot
    // functions or, with raw, by Xft with the slot's font alone.
    Pixels Draw(const std::string& text, bool raw = false) {
        Pixmap pm = XCreatePixmap(gDisplay, gRoot, 300, 60, static_cast<unsigned>(gDepth));
        GC gc = XCreateGC(gDisplay, pm, 0, nullptr);
        XSetForeground(gDisplay, gc, WhitePixel(gDisplay, gScreen));
        XFillRectangle(gDisplay, pm, gc, 0, 0, 300, 60);
        XColor black{};
        black.pixel = BlackPixel(gDisplay, gScreen);
        const int n = static_cast<int>(text.size());
        if (raw) {
            XftDraw* d = XftDrawCreate(gDisplay, pm, DefaultVisual(gDisplay, gScreen),
                                       DefaultColormap(gDisplay, gScreen));
            XftColor c{};
            c.pixel = black.pixel;
            c.color.alpha = 0xffff;
            XftDrawStringUtf8(d, &c, gSlotXftFonts[0], 10, 30,
                              reinterpret_cast<const FcChar8*>(text.data()), n);
            XftDrawDestroy(d);
        } else {
            DrawString(pm, 0, &black, gc, 10, 30, text.data(), n);
        }
        XImage* im = XGetImage(gDisplay, pm, 0, 0, 300, 60, AllPlanes, ZPixmap);
        Pixels px;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 300; ++x)
                if (XGetPixel(im, x, y) == black.pixel) px.insert({x, y});
        XDestroyImage(im);
        XFreeGC(gDisplay, gc);
        XFreePixmap(gDisplay, pm);
        return px;
    }
    int Width(const std::string& text) { return GetTextWidth(0, text.c_str()); }

    harness::Xvfb xvfb;
    char* saved = nullptr;
};

TEST_F(FallbackTest, MissingGlyphsAreDrawnFromAFontThatHasThem) {
    // Without the fallback every such character is DejaVu's empty box, one
    // pattern whatever the character: two texts of two boxes look alike.
    const Pixels boxes = Draw(kNoFont, true);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(Draw(kNoFont), boxes);  // no font has them: the boxes stay
    for (const char* text : {kCjk, kEmoji}) {
        SCOPED_TRACE(text);
        const Pixels raw = Draw(text, true), drawn = Draw(text);
        EXPECT_FALSE(drawn.empty());
        EXPECT_NE(drawn, raw);
        EXPECT_NE(drawn.size(), raw.size());
    }
    // Latin stays in the slot's font, also beside the fallback's text.
    EXPECT_EQ(Draw("Abc"), Draw("Abc", true));
    const std::string mixed = std::string("Abc") + kCjk;
    Pixels latin;
    for (const auto& p : Draw(mixed))
        if (p.first < 10 + Width("Abc")) latin.insert(p);
    EXPECT_EQ(latin, Draw("Abc"));
}

TEST_F(FallbackTest, WidthsAndShorteningUseTheSameFonts) {
    // The ideographs are wider than DejaVu's boxes and measured so.
    XGlyphInfo raw{};
    XftTextExtentsUtf8(gDisplay, gSlotXftFonts[0], reinterpret_cast<const FcChar8*>(kCjk),
                       static_cast<int>(std::strlen(kCjk)), &raw);
    const int w = Width(kCjk);
    EXPECT_GT(w, raw.xOff);
    const std::string mixed = std::string("Abc") + kCjk + "def";
    EXPECT_EQ(Width(mixed), Width("Abc") + w + Width("def"));
    // The ink of the drawn text lies within its measured width.
    const Pixels drawn = Draw(mixed);
    ASSERT_FALSE(drawn.empty());
    EXPECT_LE(drawn.rbegin()->first, 10 + Width(mixed));
    // A shortened text with its dots fits the room it was shortened to.
    for (int room = 20; room < Width(mixed); room += 7) {
        char* s = ShortenText(0, mixed.c_str(), room);
        ASSERT_NE(s, nullptr);
        EXPECT_LE(Width(s) + kEllipsisWidth, room) << room << " " << s;
        std::free(s);
    }
    // Joiners and variation selectors that no font has take no room.
    const std::string selector = std::string(kEmoji) + "\xef\xb8\x8f";
    EXPECT_EQ(Width(selector), Width(kEmoji));
}

TEST_F(FallbackTest, BrokenTextAndManyRareCharactersStayBounded) {
    // Invalid UTF-8 ends the text, as in Xft; a long run of different
    // unassigned code points is measured and drawn without growing the
    // cache beyond its bounds.
    EXPECT_EQ(Width("Ab\xff\xfe"), Width("Ab"));
    std::string many;
    for (unsigned c = 0x40000; c < 0x40000 + 600; ++c) {
        many += static_cast<char>(0xF0 | (c >> 18));
        many += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (c & 0x3F));
    }
    for (int i = 0; i < 3; ++i) {
        XRectangle r;
        GetTextExtents(0, many.c_str(), static_cast<int>(many.size()), &r);
        Draw(many);
    }
    ForgetFallbackFonts(gDisplay, gSlotXftFonts[0]);
    EXPECT_GT(Width(kCjk), 0);
}

}  // namespace
