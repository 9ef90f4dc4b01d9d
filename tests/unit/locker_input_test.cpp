// The locker's input rules without a server: the key table, the password
// buffer and its wiping, the position rules, and the idle timer's choice.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <clocale>
#include <cstring>
#include <string>

#include "services/dpms.h"
#include "services/locker_input.h"
#include "services/screen_saver.h"
#include "zorcore/keysym_ucs.h"

namespace {

// Drives the locker's rules as plain functions, with no display. Key events are made by hand: Char
// gives a printable character directly, while Sym works it out from a keysym and can carry
// modifiers. ApplyLockerKey applies them to a PasswordBuffer, whose text, mask and length are then
// compared. The other tests give positions, idle times and command templates as numbers and
// strings and check the results.
LockerKey Char(char c) {
    LockerKey k;
    k.keysym = static_cast<KeySym>(c);
    k.character = static_cast<uint32_t>(c);
    k.printable = true;
    return k;
}

// The character comes from the keysym even with Control held, so Control+U arrives as a printable
// "u" and only its state tells it from typing.
LockerKey Sym(KeySym s, unsigned state = 0) {
    LockerKey k;
    k.keysym = s;
    k.state = state;
    k.character = KeySym2Ucs::keysym2ucs(s);
    k.printable = k.character >= 0x20;
    return k;
}

TEST(LockerKeys, EachKeyEditsThePasswordAsTheTableSays) {
    PasswordBuffer pw(PasswordCapacity(30));
    for (char c : std::string("ab1")) EXPECT_TRUE(ApplyLockerKey(pw, Char(c), 30, '#').handled);
    EXPECT_EQ(std::wstring(pw.Data()), L"ab1");
    EXPECT_EQ(pw.Mask(), "###");

    EXPECT_TRUE(ApplyLockerKey(pw, Sym(XK_BackSpace), 30, '#').handled);
    EXPECT_EQ(std::wstring(pw.Data()), L"ab");
    EXPECT_EQ(pw.Mask(), "##");
    // Control+U clears and adds no "u"; so does Control+W.
    EXPECT_TRUE(ApplyLockerKey(pw, Sym(XK_u, ControlMask), 30, '#').handled);
    EXPECT_EQ(pw.Length(), 0u);
    EXPECT_EQ(pw.Mask(), "");
    ApplyLockerKey(pw, Char('x'), 30, '#');
    ApplyLockerKey(pw, Sym(XK_w, ControlMask), 30, '#');
    EXPECT_EQ(pw.Length(), 0u);
    // On an empty input BackSpace, Delete and Escape do nothing.
    for (KeySym s : {XK_BackSpace, XK_Delete, XK_Escape}) {
        ApplyLockerKey(pw, Sym(s), 30, '#');
        EXPECT_EQ(pw.Length(), 0u);
    }
    ApplyLockerKey(pw, Char('q'), 30, '#');
    ApplyLockerKey(pw, Sym(XK_Escape), 30, '#');
    EXPECT_EQ(pw.Length(), 0u);
    // Modifier keys alone add nothing and are no editing keys.
    for (KeySym s : {XK_Shift_L, XK_Control_R, XK_Alt_L, XK_Super_L, XK_Hyper_R, XK_Caps_Lock}) {
        LockerKeyResult r = ApplyLockerKey(pw, Sym(s), 30, '#');
        // Not handled means the key was no edit; the length check shows that it was not typed
        // either.
        EXPECT_FALSE(r.handled) << s;
        EXPECT_EQ(pw.Length(), 0u);
    }
    // Return and keypad Enter finish the input.
    EXPECT_TRUE(ApplyLockerKey(pw, Sym(XK_Return), 30, '#').finished);
    EXPECT_TRUE(ApplyLockerKey(pw, Sym(XK_KP_Enter), 30, '#').finished);
    // Keypad digits type digits.
    ApplyLockerKey(pw, Sym(XK_KP_7), 30, '#');
    // The text is exactly "7", so Return and keypad Enter have left no characters behind.
    EXPECT_EQ(std::wstring(pw.Data()), L"7");
}

TEST(LockerKeys, TwentyNineCharactersAreTakenNotTheThirtieth) {
    PasswordBuffer pw(PasswordCapacity(30));
    // The limit of 30 leaves room for 29 characters; the last six of the 35 keys are dropped and
    // those before them stay.
    for (int i = 0; i < 35; ++i) ApplyLockerKey(pw, Char('a' + i % 26), 30, '*');
    EXPECT_EQ(pw.Length(), 29u);
    EXPECT_EQ(pw.Mask(), std::string(29, '*'));
    // Lengths 0 and 1 take nothing and never fail.
    for (int max : {0, 1}) {
        PasswordBuffer small(PasswordCapacity(max));
        ApplyLockerKey(small, Char('a'), max, '*');
        EXPECT_EQ(small.Length(), 0u);
    }
}

TEST(LockerKeys, ClearedCharactersAreZeroedInPlace) {
    PasswordBuffer pw(PasswordCapacity(30));
    // Taken before typing so that the same memory can be looked at after Clear. That works only
    // while the storage stays put, hence the comparison below.
    const wchar_t* data = pw.Data();
    for (char c : std::string("secret")) ApplyLockerKey(pw, Char(c), 30, '*');
    EXPECT_EQ(pw.Data(), data) << "the storage moved";
    pw.Clear();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data[i], L'\0');
}

TEST(LockerKeys, PasswordLineIsRefusedWholeWhenTheLocaleCannotConvertIt) {
    std::setlocale(LC_CTYPE, "C");
    char out[64];
    EXPECT_EQ(EncodePasswordLine(L"abc", out, sizeof out), 4);
    EXPECT_EQ(std::string(out), "abc\n");
    // Filled with "x" first, so that zeros afterwards prove that the whole buffer was wiped and
    // not merely left unused.
    memset(out, 'x', sizeof out);
    EXPECT_EQ(EncodePasswordLine(L"ab\x20ac", out, sizeof out), -1);
    for (char c : out) EXPECT_EQ(c, '\0') << "a cut password was left";
    // This locale may not be installed; setlocale then returns null and the part is skipped.
    if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
        // Two letters, three bytes for the euro sign and the newline make 6.
        EXPECT_EQ(EncodePasswordLine(L"ab\x20ac", out, sizeof out), 6);
        EXPECT_EQ(std::string(out), "ab\xe2\x82\xac\n");
        std::setlocale(LC_CTYPE, "C");
    }
}

TEST(LockerKeys, DpmsKeyWordsAreMatchedWhole) {
    EXPECT_TRUE(IsLockerDpmsKey("F12", "F11, F12"));
    EXPECT_TRUE(IsLockerDpmsKey("Pause", "Scroll_Lock;Pause:F1"));
    // F1 is the beginning of both listed names, but only a whole word counts.
    EXPECT_FALSE(IsLockerDpmsKey("F1", "F11 F12"));
    EXPECT_FALSE(IsLockerDpmsKey(nullptr, "F1"));
}

TEST(LockerPositions, PositionsFollowTheRules) {
    // A percentage places the middle of the item: 50% of 1024 is 512, less half of 100 gives 462.
    // For 5% of 1000 it is 50 - 100, which is raised to 0. Plain numbers are kept, even -1, and
    // malformed text gives 0.
    struct Case {
        const char* text;
        int total, size, want;
    } cases[] = {
        {"50%", 1024, 100, 462}, {"5%", 1000, 200, 0}, {"abc", 1000, 10, 0},
        {"%50", 1000, 10, 0},    {"40", 1000, 10, 40}, {"-1", 1000, 10, -1},
        {"12x", 1000, 10, 0},    {"x%", 1000, 10, 0},  {"100%", 640, 0, 640},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LockerParsePosition(c.text, c.total, c.size), c.want) << c.text;
    // A number too large for an int stops at the largest one.
    EXPECT_EQ(LockerParseInt("99999999999"), 2147483647);
}

TEST(LockerPositions, AreaWithNegativeOffsetCountsFromThePanelsRightEdge) {
    GeometrySpec g{-10, 5, 100, 40, -2, 0, 15};
    // The panel spans x from 200 to 600, so -10 with a width of 100 gives 600 - 100 - 10 = 490.
    // The positive y simply adds to the top: 100 + 5.
    Rect r = LockerAreaRect(g, 200, 100, 400, 300);
    EXPECT_EQ(r.x, 490);
    EXPECT_EQ(r.y, 105);
    // An area without a size is not moved.
    GeometrySpec none{3, 4, 0, 0, 0, 0, 3};
    Rect n = LockerAreaRect(none, 200, 100, 400, 300);
    EXPECT_EQ(n.x, 3);
    EXPECT_EQ(n.width, 0u);
}

TEST(LockerPositions, WelcomeTextReplacesTheFirstHostOnly) {
    EXPECT_EQ(LockerSubstitute("Welcome to %host", "u", "alpha", "d"), "Welcome to alpha");
    // Each placeholder is replaced once, so the second %host stays as written.
    EXPECT_EQ(LockerSubstitute("%host %host %user %domain", "bob", "h", "nis"), "h %host bob nis");
}

TEST(IdleTimer, RearmsForTheRestStartsAtTheTimeoutAndWaitsWhileSuspended) {
    // Arguments are the idle time, the timeout and whether the timer is suspended. After 1999 of
    // 2000 ms, 1 ms is left to wait.
    IdleDecision d = DecideIdle(1999, 2000, false);
    EXPECT_FALSE(d.start);
    EXPECT_EQ(d.rearmMs, 1u);
    EXPECT_TRUE(DecideIdle(2000, 2000, false).start);
    EXPECT_TRUE(DecideIdle(5000, 2000, false).start);
    // While suspended, even a long idle time starts nothing, and the wait is the full timeout
    // again.
    d = DecideIdle(5000, 2000, true);
    EXPECT_FALSE(d.start);
    EXPECT_EQ(d.rearmMs, 2000u);
    d = DecideIdle(500, 2000, false);
    EXPECT_EQ(d.rearmMs, 1500u);
    // A negative timeout turns the start off, however long the idle time.
    EXPECT_FALSE(DecideIdle(100000, -1, false).start);
}

TEST(IdleTimer, SessionIdleTimeRoundsToTheNearestSecond) {
    EXPECT_EQ(IdleSecondsRounded(1499), 1u);
    EXPECT_EQ(IdleSecondsRounded(1500), 2u);
    EXPECT_EQ(IdleSecondsRounded(0), 0u);
}

TEST(DpmsCallbacks, PerDeviceCommandsAreJoinedAndEnded) {
    // Every device gets its own copy of the command, each ended by a semicolon, the last one too.
    EXPECT_EQ(ExpandDpmsCallback("xinput disable %d", {11, 12}),
              "xinput disable 11;xinput disable 12;");
    // With a %d but no devices there is nothing to run. Without a %d the text comes back
    // unchanged, with no semicolon and not repeated per device.
    EXPECT_EQ(ExpandDpmsCallback("xinput disable %d", {}), "");
    EXPECT_EQ(ExpandDpmsCallback("echo %d %d", {3}), "echo 3 %d;");
    EXPECT_EQ(ExpandDpmsCallback("plain", {1, 2}), "plain");
    EXPECT_EQ(ExpandDpmsCallback("", {1}), "");
}

}  // namespace
