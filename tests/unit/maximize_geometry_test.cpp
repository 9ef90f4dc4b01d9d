// The maximised frame rectangle (size hints, increments, centring, limits)
// and the expansion limits that other windows set.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/maximize_geometry.h"

namespace {

const Rect kWorkArea{0, 0, 1280, 1000};

MaximizeHints Hints(int32_t maxW, int32_t maxH, int32_t incW = 1, int32_t incH = 1,
                    int32_t baseW = 0, int32_t baseH = 0, int32_t dw = 0, int32_t dh = 0) {
    MaximizeHints h;
    h.maxWidth = maxW;
    h.maxHeight = maxH;
    h.incWidth = incW;
    h.incHeight = incH;
    h.baseWidth = baseW;
    h.baseHeight = baseH;
    h.decoWidth = dw;
    h.decoHeight = dh;
    return h;
}

TEST(MaximizeGeometry, UnlimitedWindowFillsTheArea) {
    Rect r = CalcMaximizedFrame(kWorkArea, Hints(32767, 32767, 1, 1, 0, 0, 8, 30), &kWorkArea,
                                kWorkArea);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 1280u);
    EXPECT_EQ(r.height, 1000u);
}

TEST(MaximizeGeometry, MaximumSizeIsCentred) {
    // A 400-pixel client on a 1280-pixel work area is centred; its height is
    // not limited, so it starts at the top.
    Rect r =
        CalcMaximizedFrame(kWorkArea, Hints(400, 32767, 1, 1, 0, 0, 8, 30), &kWorkArea, kWorkArea);
    EXPECT_EQ(r.width, 408u);
    EXPECT_EQ(r.x, (1280 - 408) / 2);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.height, 1000u);
    // The frame must fall short of the area less the decoration by more
    // than 20 pixels (1280 - 8 - 20 = 1252) to be centred.
    r = CalcMaximizedFrame(kWorkArea, Hints(1244, 32767, 1, 1, 0, 0, 8, 30), &kWorkArea, kWorkArea);
    EXPECT_EQ(r.width, 1252u);
    EXPECT_EQ(r.x, 0);
    r = CalcMaximizedFrame(kWorkArea, Hints(1243, 32767, 1, 1, 0, 0, 8, 30), &kWorkArea, kWorkArea);
    EXPECT_EQ(r.x, (1280 - 1251) / 2);
}

TEST(MaximizeGeometry, IncrementsNeverOverflowTheArea) {
    // A terminal: base width 4, width increment 7, height increment 13.
    struct Case {
        uint32_t areaW, areaH;
        int32_t dw, dh;
    } cases[] = {{1280, 1000, 8, 30}, {1000, 700, 0, 0}, {1279, 999, 10, 25}, {640, 480, 8, 30}};
    for (const Case& c : cases) {
        Rect area{0, 0, c.areaW, c.areaH};
        Rect r =
            CalcMaximizedFrame(area, Hints(32767, 32767, 7, 13, 4, 2, c.dw, c.dh), &area, area);
        const int32_t clientW = static_cast<int32_t>(r.width) - c.dw - 4;
        const int32_t clientH = static_cast<int32_t>(r.height) - c.dh - 2;
        EXPECT_EQ(clientW % 7, 0) << c.areaW;
        EXPECT_EQ(clientH % 13, 0) << c.areaH;
        EXPECT_LE(r.width, c.areaW);
        EXPECT_LE(r.height, c.areaH);
        // One increment more would not fit.
        EXPECT_GT(r.width + 7, c.areaW);
        EXPECT_GT(r.height + 13, c.areaH);
    }
}

TEST(MaximizeGeometry, LimitCapsTheSize) {
    Rect area{100, 50, 2000, 1500};
    Rect limit{0, 0, 1000, 800};
    Rect r = CalcMaximizedFrame(area, Hints(32767, 32767), &limit, kWorkArea);
    EXPECT_EQ(r.width, 1000u);
    EXPECT_EQ(r.height, 800u);
    // Smaller than the area by more than 20 pixels: centred in the area.
    EXPECT_EQ(r.x, 100 + (2000 - 1000) / 2);
    EXPECT_EQ(r.y, 50 + (1500 - 800) / 2);
    // No limit (or an empty one): the work area's size caps it.
    const Rect empty{};
    for (const Rect* l : {static_cast<const Rect*>(nullptr), &empty}) {
        r = CalcMaximizedFrame(area, Hints(32767, 32767), l, kWorkArea);
        EXPECT_EQ(r.width, 1280u);
        EXPECT_EQ(r.height, 1000u);
    }
}

TEST(MaximizeGeometry, AreaAtAnOffsetKeepsItsOrigin) {
    Rect area{1280, 24, 1024, 744};
    Rect r = CalcMaximizedFrame(area, Hints(32767, 32767, 1, 1, 0, 0, 4, 20), &area, kWorkArea);
    EXPECT_EQ(r.x, 1280);
    EXPECT_EQ(r.y, 24);
    EXPECT_EQ(r.width, 1024u);
    EXPECT_EQ(r.height, 744u);
}

// Window at x 100..299, y 100..199 (inclusive corners).
const int32_t kWin[4] = {100, 100, 299, 199};

struct ExpandCase {
    const char* what;
    int directions;
    int32_t obstacle[4];
    int32_t expected[4];  // left, top, right, bottom
};

TEST(ExpandLimits, NearestOverlappingObstacleLimits) {
    const ExpandCase cases[] = {
        {"right: touches the obstacle", 2, {500, 150, 600, 160}, {100, 100, 499, 199}},
        {"right: obstacle above does not count", 2, {500, 0, 600, 99}, {100, 100, 999, 199}},
        {"right: obstacle below does not count", 2, {500, 200, 600, 300}, {100, 100, 999, 199}},
        {"left", 1, {0, 120, 49, 130}, {50, 100, 299, 199}},
        {"left: obstacle overlapping the window", 1, {0, 120, 150, 130}, {0, 100, 299, 199}},
        {"down", 8, {150, 400, 160, 500}, {100, 100, 299, 399}},
        {"down: obstacle right of the window", 8, {300, 400, 400, 500}, {100, 100, 299, 999}},
        {"up", 4, {250, 0, 350, 49}, {100, 50, 299, 199}},
        {"all: below only limits down", 15, {150, 400, 160, 500}, {0, 0, 999, 399}},
        {"not asked: right obstacle ignored", 1, {500, 150, 600, 160}, {0, 100, 299, 199}},
    };
    for (const ExpandCase& c : cases) {
        int32_t limits[4] = {(c.directions & 1) ? 0 : kWin[0], (c.directions & 4) ? 0 : kWin[1],
                             (c.directions & 2) ? 999 : kWin[2],
                             (c.directions & 8) ? 999 : kWin[3]};
        CalcExpandLimits(c.directions, c.obstacle, kWin, limits);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(limits[i], c.expected[i]) << c.what << " [" << i << "]";
    }
}

TEST(ExpandLimits, TheNearestOfSeveralWins) {
    int32_t limits[4] = {100, 100, 999, 199};
    const int32_t far[4] = {800, 100, 900, 200};
    const int32_t near[4] = {400, 150, 450, 160};
    CalcExpandLimits(2, far, kWin, limits);
    CalcExpandLimits(2, near, kWin, limits);
    CalcExpandLimits(2, far, kWin, limits);
    EXPECT_EQ(limits[2], 399);
}

TEST(ExpandLimits, CornersAreInclusive) {
    int32_t c[4];
    RectCorners(Rect{10, 20, 100, 50}, c);
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[1], 20);
    EXPECT_EQ(c[2], 109);
    EXPECT_EQ(c[3], 69);
}

}  // namespace
