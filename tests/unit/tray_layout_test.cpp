// The tray's rules that need no server: where indicators go in rows and
// columns, how balloon chunks add up, and which flag icon a keyboard group
// shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/indicator.h"
#include "shell/tray_paint.h"

namespace {

// One bar setup and the layout expected for it. The cells may cover only the first indicators.
struct LayoutCase {
    const char* what;
    IndicatorLayoutInput in;
    bool oneLine;
    int columns, trayHeight, width;
    std::vector<std::pair<int, int>> cells;  // the first indicators' places
};

// Places advance by S + G, 24 or 22 pixels here. The tray height is one such step per row plus one
// more: five indicators in two columns need three rows, so (3 + 1) * 22 = 88. On the thick
// horizontal bar, three columns are 3 * 24 = 72 wide; with a clock only one row is left, so all
// five stand side by side in 5 * 24 = 120.
TEST(IndicatorLayout, RowsColumnsAndTheTraySize) {
    // n, S, G, B, bar width, bar height, clock width, vertical; one line,
    // columns, tray height, width.
    // clang-format off
    const LayoutCase cases[] = {
        {"five in one line on a bottom bar",
         {5, 16, 8, 45, 1024, 51, 0, false},
         true, 42, 45, 120,
         {{3, 14}, {27, 14}, {51, 14}, {75, 14}, {99, 14}}},
        {"two per row on a vertical bar 64 wide",
         {5, 16, 6, 45, 64, 768, 0, true},
         false, 2, 88, 22,
         {{3, 3}, {25, 3}, {3, 25}, {25, 25}, {3, 47}}},
        {"two rows of a thick horizontal bar",
         {5, 16, 8, 45, 1024, 100, 0, false},
         false, 3, 72, 72,
         {{3, 3}, {27, 3}, {51, 3}, {3, 27}, {27, 27}}},
        {"a clock takes one of the rows",
         {5, 16, 8, 45, 1024, 100, 40, false},
         false, 5, 48, 120,
         {{3, 3}, {27, 3}, {51, 3}, {75, 3}, {99, 3}}},
        {"a single column that fits",
         {2, 16, 6, 45, 30, 768, 0, true},
         false, 1, 66, 0,
         {{3, 3}, {3, 25}}},
        {"a single column narrower than a cell starts at 0",
         {2, 16, 6, 45, 24, 768, 0, true},
         false, 1, 66, 0,
         {{0, 3}, {0, 25}}},
        {"a clock wider than the indicators widens the tray",
         {1, 16, 6, 45, 64, 768, 50, true},
         false, 2, 44, 62,
         {{3, 3}}},
    };
    // clang-format on
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        IndicatorLayout l = ComputeIndicatorLayout(c.in);
        EXPECT_EQ(l.oneLine, c.oneLine);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.trayHeight, c.trayHeight);
        EXPECT_EQ(l.width, c.width);
        for (size_t i = 0; i < c.cells.size(); ++i) {
            // Start values that no expected cell has, so a place that was never written shows up
            // as a failure.
            int x = -1, y = -1;
            IndicatorCell(c.in, l, static_cast<int>(i), &x, &y);
            EXPECT_EQ(std::make_pair(x, y), c.cells[i]) << "indicator " << i;
        }
    }
}

struct BalloonCase {
    const char* what;
    uint64_t length;
    std::vector<const char*> chunks;
    const char* text;
    bool complete;
};

// A text is complete once it has reached the announced length or 59 characters, whichever comes
// first. With 80 bytes announced the third chunk already fills the 59, and the fourth adds nothing
// but still answers true. A chunk running past the length is cut: 20 characters against a length
// of 10 leave 10.
TEST(BalloonText, ChunksAddUpToTheLengthOrFiftyNineCharacters) {
    // Has to outlive the table, which holds pointers into it.
    const std::string twenty = "abcdefghijklmnopqrst";
    const BalloonCase cases[] = {
        {"80 bytes in four chunks",
         80,
         {twenty.c_str(), twenty.c_str(), twenty.c_str(), twenty.c_str()},
         "abcdefghijklmnopqrstabcdefghijklmnopqrstabcdefghijklmnopqrs",
         true},
        {"a chunk longer than the length", 10, {twenty.c_str()}, "abcdefghij", true},
        {"two chunks to the length", 5, {"hel", "lo"}, "hello", true},
        {"short of the length", 30, {twenty.c_str()}, "abcdefghijklmnopqrst", false},
        {"an empty chunk", 4, {""}, "", false},
        {"exactly 59",
         100,
         {twenty.c_str(), twenty.c_str(), "0123456789012345678"},
         "abcdefghijklmnopqrstabcdefghijklmnopqrst0123456789012345678",
         true},
    };
    for (const BalloonCase& c : cases) {
        SCOPED_TRACE(c.what);
        // 59 characters and the terminator. It must start out zeroed, because each chunk is added
        // after the text already there.
        char text[60] = {};
        bool complete = false;
        // Only the answer to the last chunk is kept and compared.
        for (const char* chunk : c.chunks) complete = AppendBalloonChunk(text, c.length, chunk);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(complete, c.complete);
        EXPECT_LE(std::strlen(text), 59u);
    }
}

// The setting "flag" is completed with the layout name and uses the International context even if
// another is given. Without a layout, or without a setting, nothing is to be loaded. Other
// settings are icon names themselves: a given context is kept, as with "ru" and "Custom", and if
// none is given "ru" and "flag-de" get International while "keyboard" gets an empty one.
TEST(KeyboardFlags, NamesAndContexts) {
    struct Case {
        const char* setting;
        const char* layout;
        const char* context;
        bool load;
        const char* name;
        const char* wantContext;
    };
    const Case cases[] = {
        {"flag", "us", nullptr, true, "flag-us", "International"},
        {"flag", "ru", "Custom", true, "flag-ru", "International"},
        {"flag", nullptr, nullptr, false, "", ""},
        {"ru", nullptr, nullptr, true, "ru", "International"},
        {"flag-de", nullptr, nullptr, true, "flag-de", "International"},
        {"keyboard", nullptr, nullptr, true, "keyboard", ""},
        {"ru", "us", "Custom", true, "ru", "Custom"},
        {nullptr, "us", nullptr, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(unset)") + "/" +
                     (c.layout ? c.layout : "-"));
        KbFlagSource s = KbFlagImageSource(c.setting, c.layout, c.context);
        EXPECT_EQ(s.load, c.load);
        EXPECT_EQ(s.name, c.name);
        EXPECT_EQ(s.context, c.wantContext);
    }
    // A layout name is cut to 255 characters in the icon name.
    KbFlagSource s = KbFlagImageSource("flag", std::string(300, 'x').c_str(), nullptr);
    // The limit applies to the layout part alone, so the whole name is 260 characters long.
    EXPECT_EQ(s.name, "flag-" + std::string(255, 'x'));
}

}  // namespace
