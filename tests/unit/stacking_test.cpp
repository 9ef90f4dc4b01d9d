// The restack order a raise builds (transients directly above their owners,
// no entry beyond the array when the window walk runs long) and the steps
// of the map and move effects.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/stacking.h"

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "config/variables.h"
#include "shell/pager.h"
#include "wm/lumo.h"
#include "wm/stacking_effects.h"

namespace {

std::unique_ptr<Lumo> MappedLumo(Window frame) {
    auto l = std::make_unique<Lumo>();
    l->frame = frame;
    l->mapped = true;
    return l;
}

TEST(StackingCollect, TransientsLieDirectlyAboveTheirOwnersRecursively) {
    auto owner = MappedLumo(10);
    auto child = MappedLumo(20);
    auto grandchild = MappedLumo(30);
    auto hidden = MappedLumo(40);
    hidden->mapped = false;
    owner->transients.InsertTail(child.get());
    owner->transients.InsertTail(hidden.get());
    child->transients.InsertTail(grandchild.get());

    std::vector<Window> restack(4 + kRestackSpare, 0);
    restack[0] = 99;  // a prefix entry (a window kept above everything)
    int collected = 0;
    owner->CollectRestackWindows(restack.data(), nullptr, &collected, 4, 1);
    ASSERT_EQ(collected, 3);
    EXPECT_EQ(restack[0], 99u);
    EXPECT_EQ(restack[1], 30u);  // top first: grandchild, child, owner
    EXPECT_EQ(restack[2], 20u);
    EXPECT_EQ(restack[3], 10u);
    EXPECT_EQ(restack[4], 0u);

    // A second walk over the same windows adds nothing.
    owner->CollectRestackWindows(restack.data(), nullptr, &collected, 4, 1);
    EXPECT_EQ(collected, 3);
    owner->transients.Clear(false, false);
    child->transients.Clear(false, false);
}

TEST(StackingCollect, StopsCollectingWhenTheArrayIsFull) {
    // Three windows where the list claims one: only one entry is stored and
    // nothing is written past the collected part.
    auto a = MappedLumo(1);
    auto b = MappedLumo(2);
    auto c = MappedLumo(3);
    a->transients.InsertTail(b.get());
    a->transients.InsertTail(c.get());
    std::vector<Window> restack(2, 0);
    int collected = 0;
    a->CollectRestackWindows(restack.data(), nullptr, &collected, 1, 0);
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(restack[0], 2u);
    EXPECT_EQ(restack[1], 0u);
    a->transients.Clear(false, false);
}

TEST(StackingCollect, MiniaturesFollowTheCollectedOrder) {
    bool usePager = UsePager;
    UsePager = true;
    auto owner = MappedLumo(10);
    auto child = MappedLumo(20);
    owner->transients.InsertTail(child.get());
    Miniature mini(owner.get(), Rect{});
    owner->miniature = &mini;
    std::vector<Window> restack(2 + kRestackSpare, 0);
    std::vector<Miniature*> minis(2, nullptr);
    int collected = 0;
    owner->CollectRestackWindows(restack.data(), minis.data(), &collected, 2, 0);
    EXPECT_EQ(minis[0], nullptr);  // the child has none
    EXPECT_EQ(minis[1], &mini);
    owner->miniature = nullptr;
    owner->transients.Clear(false, false);
    UsePager = usePager;
}

TEST(StackingEffects, StylesScaleAndPlaceEachStep) {
    const Rect frame{100, 200, 50, 100};
    const Point none{};
    // Style 3, 10 steps: heights 10..100 centred on the frame's middle.
    EffectPlan p = PlanEffect(3, true, 10, frame, none, none, Rect{}, Rect{});
    ASSERT_EQ(p.steps.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(p.steps[i].height, static_cast<uint32_t>(10 * (i + 1)));
        EXPECT_EQ(p.steps[i].y, 200 + (100 - 10 * (i + 1)) / 2);
        EXPECT_EQ(p.steps[i].width, 50u);
    }
    // Shrinking runs the other way; a tiny frame never gets a zero size.
    p = PlanEffect(5, false, 5, Rect{0, 0, 3, 3}, none, none, Rect{}, Rect{});
    ASSERT_EQ(p.steps.size(), 5u);
    for (const Rect& r : p.steps) {
        EXPECT_GE(r.width, 1u);
        EXPECT_GE(r.height, 1u);
    }
    EXPECT_EQ(p.steps[0].width, 3u);
    // Style 1 and 2 only resize; style 8 keeps the bottom edge.
    EXPECT_TRUE(PlanEffect(1, true, 4, frame, none, none, Rect{}, Rect{}).resizeOnly);
    p = PlanEffect(8, true, 4, frame, none, none, Rect{}, Rect{});
    EXPECT_EQ(p.steps[0].y + static_cast<int>(p.steps[0].height), 300);
    // Style 0 (and no steps) maps at once and unmaps without steps.
    EXPECT_EQ(PlanEffect(0, true, 10, frame, none, none, Rect{}, Rect{}).steps.size(), 1u);
    EXPECT_TRUE(PlanEffect(0, false, 10, frame, none, none, Rect{}, Rect{}).steps.empty());
    EXPECT_EQ(PlanEffect(5, true, 0, frame, none, none, Rect{}, Rect{}).steps.size(), 1u);
}

TEST(StackingEffects, MoveBetweenRectanglesRoundsTheStepAndEndsExactly) {
    const Rect s{0, 0, 100, 100}, t{10, 10, 100, 100};
    EffectPlan p = PlanEffect(9, true, 3, Rect{}, Point{}, Point{}, s, t);
    ASSERT_EQ(p.steps.size(), 3u);
    EXPECT_EQ(p.steps[0].x, 0);
    EXPECT_EQ(p.steps[1].x, 3);
    EXPECT_EQ(p.steps[2].x, 10);
    EXPECT_EQ(p.steps[2].y, 10);
    EXPECT_TRUE(PlanEffect(9, true, 3, Rect{}, Point{}, Point{}, t, t).steps.empty());
    // Style 6 travels from the point to the frame and ends on it.
    p = PlanEffect(6, true, 4, Rect{400, 300, 80, 80}, Point{0, 0}, Point{0, -20}, Rect{}, Rect{});
    ASSERT_EQ(p.steps.size(), 4u);
    EXPECT_EQ(p.steps[0].x, 0);
    EXPECT_EQ(p.steps[0].y, -20);
    EXPECT_EQ(p.steps[3].x, 400);
    EXPECT_EQ(p.steps[3].y, 300);
}

}  // namespace
