// Key bindings: matching with the lock keys ignored, and list order.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include "functions/modifier_masks.h"
#include "functions/shortcut_keys.h"

namespace {

TEST(ShortcutKeys, MatchingIgnoresLockKeysAndButtons) {
    unsigned savedNumLock = gNumLockMask;
    gNumLockMask = 0x10;  // Mod2
    ShortCutKey ctrlT(28, 0x4, 0u);
    ShortCutKey shiftA(38, 0x1, 0u);
    struct Case {
        const ShortCutKey* key;
        uint32_t code, state;
        bool match;
    } cases[] = {
        {&ctrlT, 28, 0x4, true},
        {&ctrlT, 28, 0x4 | 0x10, true},            // NumLock on
        {&ctrlT, 28, 0x4 | 0x2, true},             // CapsLock on
        {&ctrlT, 28, 0x4 | 0x100 | 0x2000, true},  // a button held, group bit
        {&ctrlT, 29, 0x4, false},
        {&ctrlT, 28, 0x0, false},
        {&shiftA, 38, 0x1, true},
        {&shiftA, 38, 0x1 | 0x4, false},  // Shift+Ctrl is not Shift
        {&shiftA, 38, 0x1 | 0x8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key->Matches(c.code, c.state), c.match) << c.code << " " << c.state;
    gNumLockMask = savedNumLock;
}

TEST(ShortcutKeys, NewestBindingFirstAndCommandBindingsCountAsHandled) {
    ShortCutKeyList list;
    ShortCutKey* first = list.AddFunction(40, 0, 0u);
    ShortCutKey* second = list.AddCommand(40, 0, nullptr);
    EXPECT_EQ(list.head, second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(second->function, 93u);
    // A command binding without a command does nothing and is handled.
    EXPECT_TRUE(list.Exec(40, 0, nullptr));
    EXPECT_EQ(list.lastMatched, second);
    EXPECT_FALSE(list.Exec(41, 0, nullptr));
}

}  // namespace
