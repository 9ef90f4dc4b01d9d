// The focus history: rotations through all windows and through the windows
// of the visible page, and the window that takes over the focus.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include "wm/focus_history.h"

#include <memory>
#include <vector>

#include "wm/lumo.h"

namespace {

// Puts four windows into a focus list in a known order and checks both the window a function
// returns and the order it leaves. Fill sets the order from head to tail and Order reads it back.
// The vector owns the windows and the list only points at them, so clearing the list must leave
// them alive.
class FocusHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) windows.push_back(std::make_unique<Lumo>());
        w1 = windows[0].get();
        w2 = windows[1].get();
        w3 = windows[2].get();
        w4 = windows[3].get();
    }
    void TearDown() override { history.Clear(false, false); }
    void Fill(std::initializer_list<Lumo*> order) {
        history.Clear(false, false);
        for (Lumo* l : order) history.InsertTail(l);
    }
    std::vector<Lumo*> Order() {
        std::vector<Lumo*> v;
        for (ListNode<Lumo>* n = history.head; n; n = n->next) v.push_back(n->item);
        return v;
    }
    std::vector<std::unique_ptr<Lumo>> windows;
    Lumo *w1, *w2, *w3, *w4;
    List<Lumo> history;
};

TEST_F(FocusHistoryTest, RotationsCycleTheHistory) {
    Fill({w1, w2, w3});
    // Forward, the head w1 goes to the tail and the new head w2 is returned.
    EXPECT_EQ(RotateFocusHistory(history, true), w2);
    EXPECT_EQ(Order(), (std::vector<Lumo*>{w2, w3, w1}));
    Fill({w1, w2, w3});
    // Backward, the tail w3 becomes the head.
    EXPECT_EQ(RotateFocusHistory(history, false), w3);
    EXPECT_EQ(Order(), (std::vector<Lumo*>{w3, w1, w2}));
    Fill({});
    EXPECT_EQ(RotateFocusHistory(history, true), nullptr);
    EXPECT_EQ(RotateFocusHistory(history, false), nullptr);
    Fill({w1});
    EXPECT_EQ(RotateFocusHistory(history, true), w1);
}

TEST_F(FocusHistoryTest, InScreenRotationSkipsWindowsThatDoNotQualify) {
    auto onPage = [this](Lumo* l) { return l == w1 || l == w3; };
    Fill({w1, w2, w3, w4});
    // w1 goes to the tail and w3 is pulled to the head past w2, which keeps its place before w4.
    EXPECT_EQ(RotateFocusHistoryIn(history, true, true, onPage), w3);
    EXPECT_EQ(Order(), (std::vector<Lumo*>{w3, w2, w4, w1}));
    Fill({w1, w2, w3, w4});
    // Backward, the search from the tail passes w4 and takes w3; the others keep their order.
    EXPECT_EQ(RotateFocusHistoryIn(history, false, true, onPage), w3);
    EXPECT_EQ(Order(), (std::vector<Lumo*>{w3, w1, w2, w4}));
    Fill({w2, w4});
    EXPECT_EQ(RotateFocusHistoryIn(history, true, false, onPage), nullptr);
    EXPECT_EQ(RotateFocusHistoryIn(history, false, false, onPage), nullptr);
}

TEST_F(FocusHistoryTest, SuccessorPrefersTheHeadThenStickyOrSamePageWindows) {
    auto page0 = [this](Lumo* l) { return l == w1 || l == w3; };
    auto noSticky = [](Lumo*) { return false; };
    auto sticky4 = [this](Lumo* l) { return l == w4; };
    // w1 left the focus and went to the tail.
    Fill({w3, w2, w1});
    EXPECT_EQ(PickFocusSuccessor(history, w1, page0, noSticky), w3);
    Fill({w2, w4, w3, w1});
    EXPECT_EQ(PickFocusSuccessor(history, w1, page0, noSticky), w3);
    // w4 is on another page but sticky, and it stands before w3 in the list, so it wins.
    EXPECT_EQ(PickFocusSuccessor(history, w1, page0, sticky4), w4);
    // Only w1 is on the page, and the window that gave up the focus may not get it back.
    Fill({w2, w4, w1});
    EXPECT_EQ(PickFocusSuccessor(history, w1, page0, noSticky), nullptr);
    Fill({w1});
    EXPECT_EQ(PickFocusSuccessor(history, w1, page0, noSticky), nullptr);
}

}  // namespace
