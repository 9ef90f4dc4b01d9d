// Fonts and text on a private X server with DejaVu Sans at a fixed pixel
// size and without antialiasing, so that drawn text can be compared pixel
// by pixel: the start-up Xft defaults, the slot fonts and their sharing,
// the label markers, shortening and wrapping, the core font sets, and the
// characters DejaVu lacks, drawn and measured from the CJK and the symbol
// font that fontconfig knows besides.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>
// clang-format on
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <utility>

#include "config/set_variable.h"
#include "config/slot_fonts.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/x_error_trap.h"
#include "harness/fontconfig_env.h"
#include "harness/process.h"
#include "harness/xvfb.h"
#include "services/locker_canvas.h"
#include "widgets/font_fallback.h"
#include "widgets/font_slots.h"
#include "widgets/text_draw.h"
#include "widgets/text_wrap.h"
#include "widgets/xft_settings.h"

namespace {

const char* const kFont = "DejaVu Sans:pixelsize=14:antialias=false:hinting=false";
const char* const kBigFont = "DejaVu Sans:pixelsize=20:antialias=false:hinting=false";

int gUntrappedErrors = 0;

const auto* const gFontconfig =
    ::testing::AddGlobalTestEnvironment(new harness::FontconfigEnvironment(
        {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/droid",
         "/usr/share/fonts/truetype/ancient-scripts"}));

using Pixels = std::set<std::pair<int, int>>;

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(xvfb.ok());
        std::setlocale(LC_ALL, "C.UTF-8");
        gUtf8Locale = true;
        UseXft = true;
        UseBoldFont = true;
        gXftForcedAntialias = false;
        for (int i = 0; i < kFontSlots; ++i) {
            saved[i] = *gFontTable[i].name;
            *gFontTable[i].name = nullptr;
        }
        Open();
        gXftFontOpener = OpenXftFont;
    }
    void TearDown() override {
        FreeFonts();
        gXftFontOpener = OpenXftFont;
        Close();
        for (int i = 0; i < kFontSlots; ++i) {
            SetOwnedText(gFontTable[i].name, nullptr);
            *gFontTable[i].name = saved[i];
        }
        std::setlocale(LC_ALL, "C");
    }
    void Open() {
        gDisplay = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gScreen = DefaultScreen(gDisplay);
        gRoot = RootWindow(gDisplay, gScreen);
        gVisual = DefaultVisual(gDisplay, gScreen);
        gColormap = DefaultColormap(gDisplay, gScreen);
        gDepth = DefaultDepth(gDisplay, gScreen);
        XSetErrorHandler([](Display*, XErrorEvent* e) {
            if (!XErrorIsTrapped(e)) ++gUntrappedErrors;
            return 0;
        });
        gUntrappedErrors = 0;
    }
    void Close() {
        if (gDisplay) XCloseDisplay(gDisplay);
        gDisplay = nullptr;
    }
    void Xrdb(const std::string& resources) {
        auto r = harness::Run({"xrdb", "-load"}, {{"DISPLAY", xvfb.display()}}, resources);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    double XftDefaultDpi() {
        FcPattern* p = FcPatternCreate();
        XftDefaultSubstitute(gDisplay, gScreen, p);
        double dpi = 0;
        FcPatternGetDouble(p, FC_DPI, 0, &dpi);
        FcPatternDestroy(p);
        return dpi;
    }
    // The black pixels of a label drawn at (10, 30) on white.
    Pixels Draw(const char* label, bool mnemonic = true, int slot = 0) {
        Pixmap pm = XCreatePixmap(gDisplay, gRoot, 240, 60, static_cast<unsigned>(gDepth));
        GC gc = XCreateGC(gDisplay, pm, 0, nullptr);
        XSetForeground(gDisplay, gc, WhitePixel(gDisplay, gScreen));
        XFillRectangle(gDisplay, pm, gc, 0, 0, 240, 60);
        XColor black{};
        black.pixel = BlackPixel(gDisplay, gScreen);
        if (mnemonic)
            DrawTextWithMnemonic(pm, slot, &black, gc, 10, 30, label);
        else
            DrawString(pm, slot, &black, gc, 10, 30, label, static_cast<int>(std::strlen(label)));
        XImage* im = XGetImage(gDisplay, pm, 0, 0, 240, 60, AllPlanes, ZPixmap);
        Pixels px;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 240; ++x)
                if (XGetPixel(im, x, y) == black.pixel) px.insert({x, y});
        XDestroyImage(im);
        XFreeGC(gDisplay, gc);
        XFreePixmap(gDisplay, pm);
        return px;
    }
    int Width(const char* text, int slot = 0) { return GetTextWidth(slot, text); }
    std::string Captured(const std::function<void()>& f) {
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }

    harness::Xvfb xvfb;
    char* saved[kFontSlots];
};

TEST_F(TextTest, StartupDefaultsByResolution) {
    struct Case {
        int dpi;
        double fontDpi, xftDpi;
        bool forced;
    } cases[] = {{100, 96, 100, false}, {144, 144, 144, true}, {240, 240, 200, true}};
    for (const Case& c : cases) {
        Close();
        Xrdb("Xft.dpi: " + std::to_string(c.dpi) + "\nXft.antialias: 0\n");
        Open();  // resources are read when the display is opened
        gXftForcedAntialias = false;
        InitXftDefaults(gDisplay, gScreen, 120.0, 24.0, 200.0);
        EXPECT_DOUBLE_EQ(gXftDpi, c.fontDpi) << c.dpi;
        EXPECT_EQ(gXftForcedAntialias, c.forced) << c.dpi;
        EXPECT_DOUBLE_EQ(XftDefaultDpi(), c.xftDpi) << c.dpi;
        double dpi = 0;
        EXPECT_TRUE(GetXftResolution(&dpi));
        EXPECT_DOUBLE_EQ(dpi, c.fontDpi);
        XftFont* f = OpenXftFont("DejaVu Sans:pixelsize=14");
        ASSERT_NE(f, nullptr);
        FcBool aa = FcFalse;
        FcPatternGetBool(f->pattern, FC_ANTIALIAS, 0, &aa);
        EXPECT_EQ(aa == FcTrue, c.forced) << c.dpi;
        XftFontClose(gDisplay, f);
    }
    // Applying a resolution above 120 stores and sets 120.
    ApplyXftSettings("144 false");
    EXPECT_DOUBLE_EQ(gXftSettings.dpi, 120);
    EXPECT_EQ(gXftSettings.mask, 33u);
    EXPECT_DOUBLE_EQ(XftDefaultDpi(), 120);
    EXPECT_FALSE(gXftForcedAntialias);
    gXftForcedAntialias = false;
}

TEST_F(TextTest, SlotsShareFontsByName) {
    SetOwnedText(&DefaultFont, kFont);
    SetOwnedText(&TitleFont, kFont);  // same text, another copy
    SetOwnedText(&IconFont, kBigFont);
    SetOwnedText(&DialogFont, kBigFont);
    CreateFonts();
    ASSERT_NE(gSlotXftFonts[0], nullptr);
    EXPECT_EQ(gSlotXftFonts[1], gSlotXftFonts[0]);
    EXPECT_EQ(gSlotXftFonts[2], gSlotXftFonts[0]);  // no name of its own
    ASSERT_NE(gSlotXftFonts[6], nullptr);
    EXPECT_NE(gSlotXftFonts[6], gSlotXftFonts[0]);
    EXPECT_EQ(gSlotXftFonts[7], gSlotXftFonts[6]);
    EXPECT_EQ(gSlotXftFonts[10], gSlotXftFonts[0]);
    XftFont* before = gSlotXftFonts[0];
    CreateFonts();  // once per process
    EXPECT_EQ(gSlotXftFonts[0], before);
    // Reloading replaces objects; the old ones are freed once at the end
    // (LeakSanitizer checks this test program at its exit).
    ReloadFonts(false);
    ReloadFonts(false);
    EXPECT_STREQ(IconFont, kBigFont);
    FreeFonts();
    EXPECT_EQ(gSlotXftFonts[0], nullptr);
}

TEST_F(TextTest, TenSlotsWithoutBoldFont) {
    UseBoldFont = false;
    SetOwnedText(&DefaultFont, kFont);
    SetOwnedText(&TaskbarBoldFont, kBigFont);
    CreateFonts();
    EXPECT_EQ(FontSlotCount(), 10);
    EXPECT_EQ(gSlotXftFonts[10], nullptr);
    // The slot past the count is refused.
    LoadFontSet(10, kBigFont, false);
    EXPECT_EQ(gSlotXftFonts[10], nullptr);
    LoadFontSet(-1, kBigFont, false);
}

TEST_F(TextTest, UnresolvedNamesFallBack) {
    gXftFontOpener = [](const char* name) -> XftFont* {
        return std::strncmp(name, "Missing", 7) == 0 ? nullptr : OpenXftFont(name);
    };
    SetOwnedText(&DefaultFont, kFont);
    SetOwnedText(&TaskbarFont, "Missing Sans");
    std::string log = Captured([] { CreateFonts(); });
    EXPECT_NE(log.find("dar-od: Can't find font 'Missing Sans', use default"), std::string::npos)
        << log;
    EXPECT_EQ(gSlotXftFonts[2], gSlotXftFonts[0]);
    // A slot whose new font does not open takes the default, name too.
    log = Captured([] { LoadFontSet(3, "Missing Mono", false); });
    EXPECT_NE(log.find("Can't find font 'Missing Mono', use default"), std::string::npos);
    EXPECT_EQ(gSlotXftFonts[3], gSlotXftFonts[0]);
    EXPECT_STREQ(CascadeMenuFont, kFont);
    // The default slot keeps its name and font.
    XftFont* def = gSlotXftFonts[0];
    Captured([] { LoadFontSet(0, "Missing Serif", false); });
    EXPECT_EQ(gSlotXftFonts[0], def);
    EXPECT_STREQ(DefaultFont, kFont);
    // Sharing takes another slot's font of that name.
    LoadFontSet(4, kFont, true);
    EXPECT_EQ(gSlotXftFonts[4], def);
}

TEST_F(TextTest, BoldAndMnemonicMarkers) {
    SetOwnedText(&DefaultFont, kFont);
    CreateFonts();
    const Pixels open = Draw("Open");
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(Width("\\BOpen"), Width("Open"));
    EXPECT_GT(Width("Open"), 20);
    Pixels bold = open;
    for (auto [x, y] : open) bold.insert({x, y + 1});
    EXPECT_EQ(Draw("\\BOpen"), bold);

    EXPECT_EQ(Width("Op\\&en"), Width("Op") + Width("en"));
    const int x2 = 10 + Width("Op"), we = Width("e");
    Pixels underlined = open;
    for (int x = x2; x <= x2 + we; ++x) underlined.insert({x, 31});
    EXPECT_EQ(Draw("Op\\&en"), underlined);
    // The underline of a character spans the whole character.
    const Pixels cyr = Draw("\\&Жук");
    for (int x = 10; x <= 10 + Width("Ж"); ++x) EXPECT_TRUE(cyr.count({x, 31})) << x;
    EXPECT_FALSE(cyr.count({10 + Width("Ж") + 1, 31}));
}

TEST_F(TextTest, ShortenToWidth) {
    SetOwnedText(&DefaultFont, kFont);
    CreateFonts();
    const char* text = "A rather long window title";
    const int w = Width(text);
    struct Case {
        int max;
        const char* result;  // null: a prefix checked below
    } cases[] = {{10, ""},    {12, ""},  {13, "..."},  {15, "..."},
                 {17, "..."}, {w, text}, {w + 5, text}};
    for (const Case& c : cases) {
        char* s = ShortenText(0, text, c.max);
        EXPECT_STREQ(s, c.result) << c.max;
        std::free(s);
    }
    // Longer limits: the longest prefix that leaves 15 pixels, by either
    // search direction; Cyrillic is cut at whole characters only.
    for (const char* t : {text, "Очень длинный заголовок окна"}) {
        const int tw = Width(t);
        for (int m = 18; m < tw; m += 3) {
            char* s = ShortenText(0, t, m);
            const size_t n = std::strlen(s);
            EXPECT_EQ(std::strncmp(s, t, n), 0);
            EXPECT_LE(Width(s), m - 15) << t << " " << m;
            // One more character would not fit.
            std::mbstate_t st{};
            size_t next = std::mbrlen(t + n, 4, &st);
            ASSERT_GT(next, 0u);
            std::string longer(t, n + next);
            EXPECT_GE(Width(longer.c_str()), m - 15) << t << " " << m;
            st = std::mbstate_t{};
            const char* p = s;
            EXPECT_NE(std::mbsrtowcs(nullptr, &p, 0, &st), static_cast<size_t>(-1)) << s;
            std::free(s);
        }
    }
}

// A megabyte of text: measured up to the widest window, cut at a character
// start, shortened and drawn like a short one, with no X error.
TEST_F(TextTest, AMegabyteOfTextIsMeasuredCutAndDrawnAsFarAsItShows) {
    SetOwnedText(&DefaultFont, kFont);
    CreateFonts();
    std::string big;
    while (big.size() < 1000 * 1000) big += big.size() % 7 ? "W" : "\xd0\x96";
    const int n = static_cast<int>(big.size());
    EXPECT_EQ(Width(big.c_str()), kMaxTextWidth);
    for (int width : {0, 1, 100, kMaxTextWidth, 100000}) {
        const int cut = TextBytesForWidth(big.c_str(), n, width);
        EXPECT_LE(cut, 8 * std::min(width, kMaxTextWidth)) << width;
        EXPECT_GE(cut, 8 * std::min(width, kMaxTextWidth) - 3) << width;
        EXPECT_NE(static_cast<unsigned char>(big[static_cast<size_t>(cut)]) & 0xC0, 0x80) << width;
    }
    EXPECT_EQ(TextBytesForWidth("short", 5, 1), 5);
    char* s = ShortenText(0, big.c_str(), 200);
    EXPECT_LE(Width(s), 200 - 15);
    EXPECT_GT(std::strlen(s), 5u);
    std::free(s);
    const Pixels whole = Draw(big.c_str(), false);
    EXPECT_EQ(whole, Draw(big.substr(0, 400).c_str(), false));
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(Draw(big.c_str()), whole);
    XSync(gDisplay, False);
    EXPECT_EQ(gUntrappedErrors, 0);
}

TEST_F(TextTest, WrapLinesAndWords) {
    SetOwnedText(&DefaultFont, kFont);
    CreateFonts();
    const int H = gSlotXftFonts[0]->height;
    struct Case {
        const char* text;
        int maxWidth, maxLines;
        const char* result;
        int lines;
        int height;  // in lines of H, 0: the text's own extents height
    } cases[] = {
        {"a\nb", 500, 2, "a\nb", 2, 2},
        {"a\nb", 500, 1, "a", 1, 1},
        {"a\\nb", 500, 2, "a\nb", 2, 2},
        {"a\n", 500, 3, "a\n", 2, 2},
        {"short", 500, 2, "short", 1, 0},
        {"Unbreakablewordthatistoolong", 20, 2, "Unbreakablewordthatistoolong", 1, 0},
    };
    for (const Case& c : cases) {
        int lines = 0;
        XRectangle r{};
        char* s = WrapText(c.text, 0, c.maxWidth, 0, c.maxLines, &lines, &r, 0, 0);
        EXPECT_STREQ(s, c.result) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
        if (c.height) {
            EXPECT_EQ(r.height, c.height * H) << c.text;
        }
        std::free(s);
    }
    int lines = 0;
    XRectangle r{};
    char* s = WrapText("a\nlonger", 0, 500, 0, 2, &lines, &r, 0, 0);
    EXPECT_EQ(r.width, Width("longer"));
    std::free(s);

    // Words: the line breaks where the next word does not fit.
    const int W = Width("aaa bbb");
    s = WrapText("aaa bbb ccc", 0, W, 0, 5, &lines, &r, 6, 4);
    EXPECT_STREQ(s, "aaa bbb\nccc");
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(r.height, 2 * H + 4);
    EXPECT_EQ(r.width, W + 6);
    std::free(s);

    // A slot without an Xft font uses a line height of 32.
    FreeFonts();
    std::string log = Captured([&] {
        char* t = WrapText("x\ny", 3, 100, 0, 2, &lines, &r, 0, 0);
        std::free(t);
    });
    EXPECT_NE(log.find("Assertion failed: file \"util\", line 3193\n"), std::string::npos);
    EXPECT_EQ(r.height, 64);
    EXPECT_EQ(r.width, 1);
}

TEST_F(TextTest, DrawingAfterTheTargetWasDestroyed) {
    SetOwnedText(&DefaultFont, kFont);
    CreateFonts();
    XColor black{};
    Window a = XCreateSimpleWindow(gDisplay, gRoot, 0, 0, 100, 30, 0, 0, 0);
    Window b = XCreateSimpleWindow(gDisplay, gRoot, 0, 40, 100, 30, 0, 0, 0);
    DrawString(a, 0, &black, nullptr, 5, 20, "title", 5);
    XSync(gDisplay, False);
    XDestroyWindow(gDisplay, a);
    DrawString(b, 0, &black, nullptr, 5, 20, "title", 5);
    XSync(gDisplay, False);
    EXPECT_EQ(gUntrappedErrors, 0);
    XDestroyWindow(gDisplay, b);
}

TEST_F(TextTest, CoreFontSetsInTheCLocale) {
    std::setlocale(LC_ALL, "C");
    gUtf8Locale = false;
    UseXft = false;
    CreateFonts();
    ASSERT_NE(gSlotFontSets[0], nullptr);
    EXPECT_EQ(gSlotFontSets[5], gSlotFontSets[0]);
    EXPECT_GT(Width("Open"), 0);
    XRectangle r;
    GetTextExtents(0, "Open", 4, &r);
    EXPECT_GT(r.height, 0);
    EXPECT_FALSE(Draw("Open").empty());
    EXPECT_EQ(gUntrappedErrors, 0);
}

const char* const kCjk = "\xe6\xbc\xa2\xe5\xad\x97\xe6\x96\x87";  // three ideographs
const char* const kEmoji = "\xf0\x9f\x8c\x8d\xf0\x9f\x9a\x80";    // two emoji
// Two characters no installed font has (unassigned code points).
const char* const kNoFont = "\xcd\xb8\xcd\xb9";

// The default slot in DejaVu; Draw of raw text draws it with Xft in that
// font alone, as without the fallback.
class FallbackTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        SetOwnedText(&DefaultFont, kFont);
        CreateFonts();
        ASSERT_NE(gSlotXftFonts[0], nullptr);
    }
    Pixels Draw(const std::string& text, bool raw = false) {
        if (!raw) return TextTest::Draw(text.c_str(), false);
        Pixmap pm = XCreatePixmap(gDisplay, gRoot, 240, 60, static_cast<unsigned>(gDepth));
        XftDraw* d = XftDrawCreate(gDisplay, pm, DefaultVisual(gDisplay, gScreen),
                                   DefaultColormap(gDisplay, gScreen));
        XftColor white{}, black{};
        white.color = XRenderColor{0xffff, 0xffff, 0xffff, 0xffff};
        black.color.alpha = 0xffff;
        XftDrawRect(d, &white, 0, 0, 240, 60);
        XftDrawStringUtf8(d, &black, gSlotXftFonts[0], 10, 30,
                          reinterpret_cast<const FcChar8*>(text.data()),
                          static_cast<int>(text.size()));
        XftDrawDestroy(d);
        XImage* im = XGetImage(gDisplay, pm, 0, 0, 240, 60, AllPlanes, ZPixmap);
        Pixels px;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 240; ++x)
                if (XGetPixel(im, x, y) == BlackPixel(gDisplay, gScreen)) px.insert({x, y});
        XDestroyImage(im);
        XFreePixmap(gDisplay, pm);
        return px;
    }
    int Width(const std::string& text) { return GetTextWidth(0, text.c_str()); }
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

TEST_F(FallbackTest, TheLockerMeasuresAndDrawsWithTheFallbackToo) {
    Window w =
        XCreateSimpleWindow(gDisplay, gRoot, 0, 0, 240, 60, 0, 0, WhitePixel(gDisplay, gScreen));
    {
        LockerCanvas canvas(gDisplay, w);
        canvas.OpenFont(LockerFontSlot::Input, kFont);
        EXPECT_EQ(canvas.TextWidth(LockerFontSlot::Input, kCjk), Width(kCjk));
        const std::string mixed = std::string("Ab") + kEmoji;
        EXPECT_EQ(canvas.TextWidth(LockerFontSlot::Input, mixed), Width(mixed));
        XColor black{};
        black.pixel = BlackPixel(gDisplay, gScreen);
        canvas.DrawText(LockerFontSlot::Input, black, 10, 30, mixed);
    }
    XDestroyWindow(gDisplay, w);
    XSync(gDisplay, False);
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
