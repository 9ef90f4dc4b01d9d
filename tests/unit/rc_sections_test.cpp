// The semantic actions of the rc sections: application attributes, shortcut
// keys, indicators, accessories, start-up commands and the desktop menu.
#include <gtest/gtest.h>
// Xlib after gtest: its macros clash with gtest names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "config/app_attributes.h"
#include "config/desktop_templates.h"
#include "config/named_menus.h"
#include "config/opacity.h"
#include "config/page_submenus.h"
#include "config/rc_keys.h"
#include "config/rc_parser.h"
#include "config/rc_shell_sections.h"
#include "config/rc_startup.h"
#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/command_line.h"
#include "core/globals.h"
#include "functions/function_table.h"
#include "functions/modifier_masks.h"
#include "functions/shortcut_keys.h"
#include "harness/loop_pass.h"
#include "harness/named_menu_lists.h"
#include "harness/process.h"
#include "harness/xvfb.h"
#include "shell/accessory.h"
#include "shell/icon.h"
#include "shell/indicator.h"
#include "wm/desktop.h"

namespace {

// Parses under a fixed file name and returns what was written to stderr. A result other than the
// expected one is reported together with the text and the log.
std::string ParseLogged(const std::string& text, int expected = 0) {
    testing::internal::CaptureStderr();
    int r = ParseRcString(text.c_str(), "sections.rc");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, expected) << text << "\n" << log;
    return log;
}

// The table is deleted before its keys and records, so it does not hold pointers to freed memory
// at any moment. The pairs are therefore collected first, since the table is the way to reach
// them. Image names that were not set are null, which delete[] accepts.
void ClearAttributes() {
    if (!gAppAttrHash) return;
    std::vector<std::pair<const char*, AppAttributes*>> all;
    gAppAttrHash->ForEach([&](const char* key, AppAttributes* rec) { all.emplace_back(key, rec); });
    delete gAppAttrHash;
    // With the pointer reset, the next attribute line starts a new table.
    gAppAttrHash = nullptr;
    for (auto& [key, rec] : all) {
        delete[] rec->smallImageName;
        delete[] rec->largeImageName;
        delete rec;
        delete[] key;
    }
}

using harness::FreeNamedMenus;

// Attributes are cleared on both sides of a test because lines for one class add to an existing
// record, so leftovers would change the masks checked here.
class RcSections : public testing::Test {
protected:
    void SetUp() override {
        BuildVarHash();
        BuildFunctionHash();
        ClearAttributes();
        harness::EnsureMainTimer();
    }
    void TearDown() override {
        // This comes before the menus are freed: a listing that is still running would later add
        // its items to a menu that is gone.
        CancelDesktopTemplates();
        DeleteVarHash();
        ClearAttributes();
        FreeNamedMenus();
    }
};

}  // namespace

TEST_F(RcSections, ApplicationAttributes) {
    std::string log = ParseLogged(
        "[ApplicationAttributes]\n"
        "\"*\" NO_TITLE, ONTOP\n"
        "\"XTerm\" OPACITY=\"80\", SHADOW, NO_BORDER, BOGUS, STICKY\n"
        "\"XTerm\" SMALL_IMG=\"a.png\", LARGE_IMG=\"b.png\", SMALL_IMG=\"c.png\"\n"
        "\"Shadowed\" SHADOW=\"12\", GEOMETRY=\"200x100-0+10\"\n"
        "\"\" ONTOP\n");
    ASSERT_NE(gAppAttrHash, nullptr);
    AppAttributes* star = gAppAttrHash->Find("*");
    ASSERT_NE(star, nullptr);
    // A new record starts with the mask 127. Attributes that begin with NO_ clear bits of it and
    // the others set higher bits, so NO_TITLE with ONTOP gives 0x7E | 0x8000 = 0x807E.
    EXPECT_EQ(star->mask, (127u & ~0x1u) | 0x8000u);

    AppAttributes* xterm = gAppAttrHash->Find("XTerm");
    ASSERT_NE(xterm, nullptr);
    // Compared with the parser's own result, so the test does not fix how an opacity is stored.
    EXPECT_EQ(xterm->opacity, ParseOpacity("80"));
    EXPECT_EQ(xterm->shadow, 0);  // SHADOW without a value keeps the field
    // NO_BORDER clears two bits, which leaves 0x3D, and the five accepted attributes that set
    // something add one bit each. BOGUS adds nothing and does not keep STICKY after it from being
    // read.
    EXPECT_EQ(xterm->mask,
              (127u & ~0x42u) | 0x10000000u | 0x20000000u | 0x400u | 0x400000u | 0x800000u);
    // Later lines for the class change the same record; the later value wins.
    EXPECT_STREQ(xterm->smallImageName, "c.png");
    EXPECT_STREQ(xterm->largeImageName, "b.png");
    EXPECT_NE(log.find("dar-od: 'BOGUS' is invalid attribute (total 23).\n"), std::string::npos)
        << log;

    AppAttributes* shadowed = gAppAttrHash->Find("Shadowed");
    ASSERT_NE(shadowed, nullptr);
    EXPECT_EQ(shadowed->shadow, 12);
    EXPECT_EQ(shadowed->geometry.width, 200u);
    EXPECT_EQ(shadowed->geometry.height, 100u);
    // The sign of "-0" would be lost in a plain offset of 0, so it is kept in the gravity.
    EXPECT_EQ(shadowed->geometry.xGravity, -2);
    EXPECT_EQ(shadowed->geometry.y, 10);
    // A record without GEOMETRY has an all-zero geometry.
    EXPECT_EQ(xterm->geometry.xGravity, 0);
    EXPECT_EQ(xterm->geometry.mask, 0u);
    // A line with an empty class name is accepted by the grammar but makes no record.
    EXPECT_EQ(gAppAttrHash->Find(""), nullptr);
}

TEST_F(RcSections, IndicatorsAreFilteredBySettings) {
    // Both settings are globals and are put back at the end. The checks in between are EXPECTs, so
    // a failure does not skip that.
    bool embedded = EmbeddedPager, hideMac = HideMACLabelIfZero;
    EmbeddedPager = true;
    HideMACLabelIfZero = true;
    // The pager is recognised by its command and not by its name, as the next two calls show.
    EXPECT_FALSE(AddIndicator("pager", "ZORWM_TOGGLE_PAGER", "tip", "pager.png", "Apps"));
    EXPECT_FALSE(AddIndicator("p", "ZORWM_ENABLE_PAGER", "", "", ""));
    EXPECT_FALSE(AddIndicator("p", "ZORWM_DISABLE_PAGER", "", "", ""));
    // Here the name decides and the command does not matter. It has to match as a whole:
    // "maclevel2" below is accepted.
    EXPECT_FALSE(AddIndicator("maclevel", "anything", "tip", "mac.png", ""));
    EXPECT_TRUE(AddIndicator("clock", "xclock", "Clock", "clock.png", "Apps"));
    EXPECT_TRUE(AddIndicator("maclevel2", "x", "", "", ""));
    EmbeddedPager = false;
    HideMACLabelIfZero = false;
    // The same calls succeed once the settings are off, so the refusals above came from the
    // settings and not from the arguments.
    EXPECT_TRUE(AddIndicator("pager", "ZORWM_TOGGLE_PAGER", "tip", "pager.png", "Apps"));
    EXPECT_TRUE(AddIndicator("maclevel", "anything", "tip", "mac.png", ""));
    // The section takes five texts per indicator.
    ParseLogged(
        "[Indicators]\n"
        "\"pager\" \"ZORWM_TOGGLE_PAGER\" \"tip\" \"pager.png\" \"Apps\"\n"
        "\"clock\" \"xclock\" \"Clock\" \"clock.png\" \"Apps\"\n");
    // The indicators made list themselves in the tray.
    DeleteAllIndicators();
    EmbeddedPager = embedded;
    HideMACLabelIfZero = hideMac;
}

TEST_F(RcSections, AccessoriesAreAppendedToTheDesktop) {
    int before = gDesktop.accessories.count;
    // The returned node is the new end of the desktop's list.
    ListNode<Accessory>* node = AddAccessory("a.png", "", "TopRight", "Always");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(gDesktop.accessories.tail, node);
    // Image and context are quoted, while position and mode are bare words. "10+20" works as a
    // position because a "+" inside a word does not split it.
    ParseLogged(
        "[Accessories]\n\"clock.png\" \"Apps\" TopRight Always\n\"cal.png\" \"\" 10+20 Once\n");
    EXPECT_EQ(gDesktop.accessories.count, before + 3);
    // A position with a comma is two words: the line is bad.
    ParseLogged("[Accessories]\n\"x.png\" \"\" 10,20 Once\n", 1);
    // The broken line must not leave a half-built accessory behind.
    EXPECT_EQ(gDesktop.accessories.count, before + 3);
    gDesktop.accessories.Clear(true, false);
}

TEST_F(RcSections, StartupCommandsAreCollectedAndNotRunAfterRestart) {
    // The list is global and may still hold commands from an earlier parse.
    ClearStartupCommands();
    ParseLogged("[Startup]\n\"first --x\"\n\"second 'a b'\"\n[Variables]\n");
    ASSERT_EQ(gRcStartupCommands.count, 2);
    // The command is stored as written; the inner quotes stay in place and nothing is split into
    // words yet.
    EXPECT_STREQ(gRcStartupCommands.head->item, "first --x");
    EXPECT_STREQ(gRcStartupCommands.tail->item, "second 'a b'");
    bool restarted = gRestarted;
    gRestarted = true;
    // After a restart the commands are dropped instead of run: the result is 0 and the list is
    // empty afterwards, so a later call cannot run them either.
    EXPECT_EQ(RunStartupCommands(), 0);
    EXPECT_EQ(gRcStartupCommands.count, 0);
    gRestarted = restarted;
    // A syntax error keeps the commands read before it.
    ParseLogged("[Startup]\n\"kept\"\nbad\n", 1);
    ASSERT_EQ(gRcStartupCommands.count, 1);
    EXPECT_STREQ(gRcStartupCommands.head->item, "kept");
    ClearStartupCommands();
}

TEST_F(RcSections, StartupCommandsRunThroughExecCommand) {
    harness::TempDir dir;
    ClearStartupCommands();
    std::string marker = dir / "ran";
    // The single quotes keep the path one word whatever characters the temporary directory has in
    // its name.
    ParseLogged("[Startup]\n\"touch '" + marker + "'\"\n");
    bool restarted = gRestarted;
    gRestarted = false;
    // Returns the number of commands started.
    EXPECT_EQ(RunStartupCommands(), 1);
    gRestarted = restarted;
    // The command runs in a process of its own, so its effect may come later than the return
    // above.
    EXPECT_TRUE(harness::WaitUntil([&] { return access(marker.c_str(), F_OK) == 0; }));
}

TEST_F(RcSections, KeyModifiers) {
    const std::pair<const char*, unsigned> cases[] = {
        {"Shift", 0x1}, {"ShiftL", 0x1}, {"Ctrl", 0x4},  {"Alt", 0x8},
        {"Meta", 0x40}, {"Mod1", 0x8},   {"Mod2", 0x10}, {"Mod3", 0x20},
        {"Mod4", 0x40}, {"Mod5", 0x80},  {"None", 0},
    };
    // The call starts with 0x100 already set, which shows that a modifier is added to the given
    // mask and does not replace it. "None" adds nothing. "Alt" and "Meta" have their default bits
    // here; the test that moves them has to put them back.
    for (const auto& [word, mask] : cases) EXPECT_EQ(ParseKeyModifier(word, 0x100), 0x100 | mask);
    testing::internal::CaptureStderr();
    // An unknown word is logged and the mask comes back unchanged.
    EXPECT_EQ(ParseKeyModifier("Control", 0x4), 0x4u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dar-od: 'Control' is invalid key modifier.\n");
}

namespace {

// Shortcut keys need the display's keyboard map.
class RcKeys : public RcSections {
protected:
    void SetUp() override {
        RcSections::SetUp();
        ASSERT_TRUE(xvfb_.ok());
        // The display has to be open before the list is made, because the list works with the
        // keyboard's keycode range.
        gDisplay = XOpenDisplay(xvfb_.display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        saved_ = gShortcutKeys;
        gShortcutKeys = new ShortCutKeyList();
    }
    void TearDown() override {
        // The list goes while the display is still open, in the reverse order of SetUp, and the
        // base class comes last.
        delete gShortcutKeys;
        gShortcutKeys = saved_;
        if (gDisplay) XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        RcSections::TearDown();
    }

    // The ordering exists so that bindings can be kept in a std::set, where the order in which the
    // list holds them does not matter.
    struct Binding {
        uint32_t keycode, mods, function;
        std::string command;
        bool operator<(const Binding& o) const {
            return std::tie(keycode, mods, function, command) <
                   std::tie(o.keycode, o.mods, o.function, o.command);
        }
        bool operator==(const Binding&) const = default;
    };
    // Takes the bindings out of the list (which releases their texts).
    std::vector<Binding> Bindings() {
        std::vector<Binding> out;
        // The commands are copied into strings here because the list is deleted right after. A
        // binding without a command shows as an empty string.
        for (ShortCutKey* k = gShortcutKeys->head; k; k = k->next)
            out.push_back({k->keycode, k->mods, k->function, k->command ? k->command : ""});
        delete gShortcutKeys;
        // A fresh list makes sure that bindings of one parse are not seen in the next.
        gShortcutKeys = new ShortCutKeyList();
        return out;
    }
    // Finds the keycodes that carry the keysym without a modifier. The server returns one row of
    // `per` keysyms for each keycode, and i * per is the first entry of row i. Several keys may
    // carry the same keysym, so the result is a list.
    std::vector<uint32_t> KeycodesOf(const char* keysymName) {
        KeySym sym = XStringToKeysym(keysymName);
        std::vector<uint32_t> out;
        // Both ends of the keycode range are included, hence the + 1.
        int count = gShortcutKeys->maxKeycode - gShortcutKeys->minKeycode + 1, per = 0;
        KeySym* map = XGetKeyboardMapping(gDisplay, gShortcutKeys->minKeycode, count, &per);
        for (int i = 0; i < count; ++i)
            if (map[i * per] == sym) out.push_back(gShortcutKeys->minKeycode + i);
        XFree(map);
        return out;
    }

    // gtest makes a new fixture object for each test, so each test has its own server and changes
    // to the keyboard map do not reach the others. As a member it also lives until after TearDown
    // has closed the display.
    harness::Xvfb xvfb_;
    ShortCutKeyList* saved_ = nullptr;
};

}  // namespace

TEST_F(RcKeys, FunctionBindingsByKeysym) {
    auto deletes = KeycodesOf("Delete");
    ASSERT_FALSE(deletes.empty());
    ParseLogged("[ShortCutKeys]\nCtrl|Alt|Delete=ZORWM_LOGOUT\n");
    auto got = Bindings();
    // A keysym is bound on each keycode that carries it, so the number of bindings depends on the
    // keyboard map and is not written down here.
    ASSERT_EQ(got.size(), deletes.size());
    for (const Binding& b : got) {
        // Ctrl is 0x4 and Alt is 0x8, and the line combines them to 0xC.
        EXPECT_EQ(b.mods, 0xCu);
        EXPECT_EQ(b.function, 3u);
    }
}

TEST_F(RcKeys, CommandBindingsByKeycodeAndKeysym) {
    auto f12 = KeycodesOf("F12");
    // The expected set names a single F12 key, so the test is meaningful only if the map has
    // exactly one.
    ASSERT_EQ(f12.size(), 1u);
    // "#" gives a keycode directly, and just its low eight bits are used: 294 - 256 = 38, the same
    // key as in the line before. A key whose name starts with "none" in any case counts as None
    // and is passed over without a message, which is also why "Nonesuch" is missing from the log
    // while "Bogus" is there.
    std::string log = ParseLogged(
        "[ShortCutKeys]\n"
        "Shift|#38=\"cmd a\"\n"
        "Shift|#294=\"cmd b\"\n"
        "None|F12=\"cmd c\"\n"
        "None|None=\"nothing\"\n"
        "Ctrl|none2=\"any case counts as None\"\n"
        "Ctrl|#10=ZORWM_LOCK\n"
        "Ctrl|Nonesuch=ZORWM_LOCK\n"
        "Ctrl|Bogus=ZORWM_LOCK\n"
        "Ctrl|Bogus=\"cmd d\"\n"
        "Ctrl|F1=ZORWM_NO_SUCH\n"
        "Ctrl|F1=\"\"\n");
    auto got = Bindings();
    std::set<Binding> have(got.begin(), got.end());
    // Both commands on keycode 38 are kept; the second does not replace the first. The empty
    // command for F1 makes neither a binding nor a message.
    std::set<Binding> expect = {
        {38, 1, 93, "cmd a"}, {38, 1, 93, "cmd b"}, {f12[0], 0, 93, "cmd c"}, {10, 4, 9, ""}};
    EXPECT_EQ(have, expect);
    EXPECT_EQ(log,
              "dar-od: 'Bogus' is invalid key for func=ZORWM_LOCK\n"
              "dar-od: 'Bogus' is invalid key for exec=cmd d\n"
              "dar-od: 'ZORWM_NO_SUCH' is invalid function.\n");
}

// "Alt" and "Meta" in the rc files are the modifiers that carry those keys on
// the server, not fixed bits: here Alt on Mod3 and Meta on Mod5.
TEST_F(RcKeys, AltAndMetaFollowTheServersModifierMap) {
    constexpr KeyCode kAltL = 64, kAltR = 108, kMeta = 205;
    KeySym meta = XK_Meta_L;
    // Gives the keycode a Meta keysym first, since a modifier is recognised by the keysyms of its
    // keys.
    XChangeKeyboardMapping(gDisplay, kMeta, 1, &meta, 1);
    XModifierKeymap* map = XGetModifierMapping(gDisplay);
    // The keys are taken off Mod1 to Mod5 before they are added again; a key left on two modifiers
    // would make the expected masks ambiguous.
    for (KeyCode code : {kAltL, kAltR, kMeta}) {
        for (int mod = Mod1MapIndex; mod <= Mod5MapIndex; ++mod)
            map = XDeleteModifiermapEntry(map, code, mod);
    }
    // The insert call may return a different map, so its result has to replace the old pointer.
    map = XInsertModifiermapEntry(map, kAltL, Mod3MapIndex);
    map = XInsertModifiermapEntry(map, kAltR, Mod3MapIndex);
    map = XInsertModifiermapEntry(map, kMeta, Mod5MapIndex);
    // The server can refuse a new map, and the checks below would then run against the old one.
    ASSERT_EQ(XSetModifierMapping(gDisplay, map), MappingSuccess);
    XFreeModifiermap(map);
    // A new connection reads the changed maps.
    XCloseDisplay(gDisplay);
    gDisplay = XOpenDisplay(xvfb_.display().c_str());
    ASSERT_NE(gDisplay, nullptr);
    // Confirms that the server still has the changed keysyms for the new connection. Without this
    // a lost map would look like a fault in the masks.
    ASSERT_EQ(XkbKeycodeToKeysym(gDisplay, kAltL, 0, 0), static_cast<KeySym>(XK_Alt_L));
    ASSERT_EQ(XkbKeycodeToKeysym(gDisplay, kMeta, 0, 0), static_cast<KeySym>(XK_Meta_L));

    // Has to follow the reconnect, because it reads the modifiers through gDisplay.
    InitModifierMasks();
    EXPECT_EQ(gAltMask, static_cast<unsigned>(Mod3Mask));
    EXPECT_EQ(gMetaMask, static_cast<unsigned>(Mod5Mask));
    // "Alt" now gives 0x20 and "Meta" 0x80, while "Mod1" names a fixed bit and stays 0x8.
    ParseLogged("[ShortCutKeys]\nAlt|#38=\"a\"\nMeta|#39=\"m\"\nMod1|#40=\"1\"\n");
    auto got = Bindings();
    std::set<Binding> have(got.begin(), got.end());
    std::set<Binding> expect = {
        {38, Mod3Mask, 93, "a"}, {39, Mod5Mask, 93, "m"}, {40, 0x8, 93, "1"}};
    EXPECT_EQ(have, expect);
    // The masks and the words "Alt" and "Meta" live in globals. They get their default bits back,
    // which the modifier test relies on.
    gAltMask = gMetaMask = Mod1Mask;
    gNumLockMask = 0;
    SetKeyModifierMask("Alt", 0x8);
    SetKeyModifierMask("Meta", 0x40);
}

TEST_F(RcSections, DesktopMenuDropsExitItemWithTheTaskbar) {
    bool useTaskbar = UseTaskbar;
    UseTaskbar = true;
    // With the taskbar in use, the Exit item goes together with the separator behind it, so two of
    // the four items remain.
    ParseLogged(
        "[DesktopMenu]\n\"A\" \"\" \"\" \"a\"\n\"Exit\" \"\" \"\" ZORWM_EXIT\n"
        "\"\" \"\" \"\" ZORWM_SEPARATOR\n\"B\" \"\" \"\" \"b\"\n");
    ASSERT_EQ(CountMenuItems(gDesktopMenuItems), 2);
    EXPECT_STREQ(gDesktopMenuItems->name, "A");
    EXPECT_STREQ(gDesktopMenuItems->next->name, "B");
    FreeNamedMenus();
    ParseLogged("[DesktopMenu]\n\"Exit\" \"\" \"\" ZORWM_EXIT\n\"B\" \"\" \"\" \"b\"\n");
    // Here Exit comes first and a command follows it instead of a separator; nothing is removed.
    EXPECT_EQ(CountMenuItems(gDesktopMenuItems), 2);
    FreeNamedMenus();
    UseTaskbar = false;
    ParseLogged("[DesktopMenu]\n\"A\" \"\" \"\" \"a\"\n\"Exit\" \"\" \"\" ZORWM_EXIT\n");
    // Without the taskbar the Exit item stays.
    EXPECT_EQ(CountMenuItems(gDesktopMenuItems), 2);
    UseTaskbar = useTaskbar;
}

TEST_F(RcSections, DesktopMenuGetsFileTemplatesAsShellWords) {
    harness::TempDir dir;
    // A template lister that names two entries, one with a quote and blanks
    // in its path, and one file that is no valid entry.
    std::string odd = dir / "it's a doc.desktop";
    // The path has a quote and blanks so that the command built from it has to be quoted correctly
    // to stay one word.
    ASSERT_TRUE(harness::WriteFile(odd,
                                   "[Desktop Entry]\nType=Application\nName=Doc\nIcon=doc\n"
                                   "Exec=true\n"));
    ASSERT_TRUE(harness::WriteFile(dir / "sheet.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Sheet\nExec=true\n"));
    // The middle line names a file that was not created; it must be skipped without ending the
    // list.
    ASSERT_TRUE(harness::WriteFile(
        dir / "list", odd + "\n" + (dir / "junk") + "\n" + (dir / "sheet.desktop") + "\n"));
    // A script of the lister's name, placed first in PATH, takes the place of the real program.
    ASSERT_TRUE(harness::WriteFile(dir / "rid-ivod", "#!/bin/sh\ncat '" + (dir / "list") + "'\n"));
    ASSERT_EQ(chmod((dir / "rid-ivod").c_str(), 0755), 0);
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + path).c_str(), 1);
    // The submenu is picked out by its context "Marker!". It has items on both sides of the
    // separator, so the test can see where the templates are put.
    ParseLogged(
        "[DesktopMenu]\n\"New\" \"\" \"Marker!\" +\n \"Folder\" \"\" \"\" \"mkdir x\"\n"
        " \"\" \"\" \"\" ZORWM_SEPARATOR\n \"After\" \"\" \"\" \"after\"\n-\n");
    // PATH can be restored as soon as the parse is over, because the lister has been started by
    // then.
    setenv("PATH", path.c_str(), 1);
    MenuItem* sep = gDesktopMenuItems->children->next;
    ASSERT_EQ(sep->function, 91u);
    // The lister answers later, from the loop.
    ASSERT_TRUE(harness::ServeLoopUntil([] { return !DesktopTemplatesPending(); }));
    // The new items go directly behind the separator, in the order the lister named them, and push
    // "After" to the end.
    MenuItem* doc = sep->next;
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->name, "Doc");
    EXPECT_STREQ(doc->icon, "doc");
    EXPECT_STREQ(doc->iconContext, "MimeTypes");
    EXPECT_EQ(doc->function, 93u);
    // Run through a shell, the command gives the lister exactly four words.
    ASSERT_EQ(std::strncmp(doc->exec, "rid-ivod ", 9), 0);
    // The part behind the program name is handed to "set --", and printf then puts brackets around
    // each resulting word. A quoting mistake would show as a split or joined word, as with the
    // quote in "it's a doc.desktop".
    harness::RunResult words =
        harness::Run({"/bin/sh", "-c",
                      std::string("set -- ") + (doc->exec + std::strlen("rid-ivod")) +
                          "; printf '[%s]' \"$@\""});
    EXPECT_EQ(words.out, "[--creationDir][" + std::string(doc->workDir) + "][-T][" + odd + "]");
    ASSERT_NE(doc->next, nullptr);
    EXPECT_STREQ(doc->next->name, "Sheet");
    ASSERT_NE(doc->next->next, nullptr);
    EXPECT_STREQ(doc->next->next->name, "After");
}

// A lister that stops answering does not hold the configuration load up:
// the menu goes without templates until the listing is cut after three
// seconds; what it listed so far is then added, and the lister is ended and
// left to the child reaper.
TEST_F(RcSections, ASlowTemplateListerHoldsNothingUp) {
    harness::TempDir dir;
    ASSERT_TRUE(harness::WriteFile(dir / "sheet.desktop",
                                   "[Desktop Entry]\nType=Application\nName=Sheet\nExec=true\n"));
    // The script notes its process id, names one template and then turns into a long sleep.
    // Because of exec the sleep keeps the noted id, so the test can follow exactly that process.
    ASSERT_TRUE(harness::WriteFile(dir / "rid-ivod", "#!/bin/sh\necho $$ > '" + (dir / "pid") +
                                                         "'\necho '" + (dir / "sheet.desktop") +
                                                         "'\nexec sleep 30\n"));
    ASSERT_EQ(chmod((dir / "rid-ivod").c_str(), 0755), 0);
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + path).c_str(), 1);
    // Taken before the parse, so it serves both as the start of the load and as the start of the
    // lister's time limit.
    auto start = std::chrono::steady_clock::now();
    ParseLogged("[DesktopMenu]\n\"New\" \"\" \"Marker!\" +\n \"\" \"\" \"\" ZORWM_SEPARATOR\n-\n");
    auto took = std::chrono::steady_clock::now() - start;
    setenv("PATH", path.c_str(), 1);
    EXPECT_LT(took, std::chrono::milliseconds(100)) << "the load waited for the lister";
    MenuItem* sep = gDesktopMenuItems->children;
    ASSERT_NE(sep, nullptr);
    ASSERT_EQ(sep->function, 91u);
    // Nothing may have been added yet: the items come from the loop, which has not run.
    EXPECT_EQ(sep->next, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(harness::ServeLoopUntil([] { return !DesktopTemplatesPending(); }));
    std::string log = testing::internal::GetCapturedStderr();
    // 100 milliseconds below the limit of three seconds leave room for timer tolerance. The lower
    // bound shows that the lister was given its time and not cut at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
    EXPECT_NE(log.find("rid-ivod --list-templates 3sec TIMEOUT expired!"), std::string::npos)
        << log;
    // What arrived before the cut is used and not thrown away.
    ASSERT_NE(sep->next, nullptr);
    EXPECT_STREQ(sep->next->name, "Sheet");
    // The lister was ended: the reaper collects it long before its sleep.
    const pid_t lister = std::atoi(harness::ReadFile(dir / "pid").c_str());
    // An unreadable id would come out as 0 and make the wait below ask about the wrong process.
    ASSERT_GT(lister, 1);
    EXPECT_TRUE(harness::WaitUntil(
        [&] {
            // WNOWAIT makes waitid look without collecting, so the test does not take the child
            // away from the reaper. As long as the lister is still a child, running or finished,
            // the call succeeds; ECHILD means the reaper has collected it.
            ReapFinishedChildren();
            siginfo_t info{};
            return waitid(P_PID, static_cast<id_t>(lister), &info, WEXITED | WNOHANG | WNOWAIT) !=
                       0 &&
                   errno == ECHILD;
        },
        std::chrono::seconds(5)));
}

// A lister that floods its output is ended at the bound; nothing of it is
// kept beyond it.
TEST_F(RcSections, AFloodingTemplateListerIsEndedAtTheBound) {
    harness::TempDir dir;
    // "yes" repeats its line without end, so the listing can be finished only by one of the
    // bounds.
    ASSERT_TRUE(harness::WriteFile(dir / "rid-ivod", "#!/bin/sh\nexec yes /nowhere/x.desktop\n"));
    ASSERT_EQ(chmod((dir / "rid-ivod").c_str(), 0755), 0);
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + path).c_str(), 1);
    ParseLogged("[DesktopMenu]\n\"New\" \"\" \"Marker!\" +\n \"\" \"\" \"\" ZORWM_SEPARATOR\n-\n");
    setenv("PATH", path.c_str(), 1);
    // The capture starts after the parse because the message is written from the loop.
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(harness::ServeLoopUntil([] { return !DesktopTemplatesPending(); }));
    std::string log = testing::internal::GetCapturedStderr();
    // Ending clearly before the three seconds proves that the amount of output was the reason and
    // not the time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500))
        << "the flood was read until the time limit";
    EXPECT_NE(log.find("too much output"), std::string::npos) << log;
    // The flooded path is no existing entry, so the submenu still ends with its separator.
    EXPECT_EQ(gDesktopMenuItems->children->next, nullptr);
}

namespace {

// Flattens one level of a menu into its names, so a single comparison checks order, number and end
// of the list. A null name is replaced because a std::string must not be built from a null
// pointer.
std::vector<std::string> Names(const MenuItem* list) {
    std::vector<std::string> out;
    for (; list; list = list->next) out.push_back(list->name ? list->name : "(null)");
    return out;
}

}  // namespace

TEST_F(RcSections, PageSubmenusGoBeforeTheirSeparator) {
    // Unlike the other two menus, the icon menu has two separators, which shows that its submenu
    // goes before the second one.
    ParseLogged(
        "[DesktopMenu]\n\"A\" \"\" \"\" \"a\"\n\"-\" \"\" \"\" ZORWM_SEPARATOR\n\"B\" \"\" \"\" "
        "\"b\"\n"
        "[CtrlMenu]\n\"X\" \"\" \"\" \"x\"\n\"-\" \"\" \"\" ZORWM_SEPARATOR\n"
        "[IconMenu]\n\"I\" \"\" \"\" \"i\"\n\"-\" \"\" \"\" ZORWM_SEPARATOR\n\"J\" \"\" \"\" "
        "\"j\"\n"
        "\"-\" \"\" \"\" ZORWM_SEPARATOR\n\"K\" \"\" \"\" \"k\"\n");
    AddPageSubmenus(4);
    EXPECT_EQ(Names(gDesktopMenuItems),
              (std::vector<std::string>{"A", "To the desktop", "-", "B"}));
    EXPECT_EQ(Names(gCtrlMenuItems), (std::vector<std::string>{"X", "To the desktop", "-"}));
    EXPECT_EQ(Names(gIconMenuItems),
              (std::vector<std::string>{"I", "-", "J", "To the desktop", "-", "K"}));
    const MenuItem* sub = gDesktopMenuItems->next;
    EXPECT_EQ(sub->function, 92u);
    // The flag sets the generated item apart from those read from the rc file, which carry
    // MI_PARSED.
    EXPECT_EQ(sub->flags, MI_STATIC);
    EXPECT_EQ(Names(sub->children), (std::vector<std::string>{"1", "2", "3", "4"}));
    // The page number in the command is the one shown in the menu and counts from 1, so the second
    // child asks for page 2.
    EXPECT_STREQ(sub->children->next->exec, "duz-ezavez ZORWM_GOTO_PAGING 2");
    EXPECT_EQ(sub->children->function, 93u);
    // The command depends on the menu: the desktop menu goes to the page, the other two send a
    // window or an icon there.
    EXPECT_STREQ(gCtrlMenuItems->next->children->exec, "duz-ezavez ZORWM_MOVE_TO_PAGE 1");
    EXPECT_STREQ(gIconMenuItems->next->next->next->children->exec,
                 "duz-ezavez ZORWM_ICON_SEND_TO_PAGE 1");
    // Again with one page: the submenus go and none come back.
    AddPageSubmenus(1);
    EXPECT_EQ(Names(gDesktopMenuItems), (std::vector<std::string>{"A", "-", "B"}));
    EXPECT_EQ(Names(gCtrlMenuItems), (std::vector<std::string>{"X", "-"}));
    EXPECT_EQ(Names(gIconMenuItems), (std::vector<std::string>{"I", "-", "J", "-", "K"}));
    // An icon menu with one separator gets none; without a pager the count
    // taken from the grid is 0.
    FreeNamedMenus();
    ParseLogged("[IconMenu]\n\"I\" \"\" \"\" \"i\"\n\"-\" \"\" \"\" ZORWM_SEPARATOR\n");
    AddPageSubmenus(2);
    EXPECT_EQ(Names(gIconMenuItems), (std::vector<std::string>{"I", "-"}));
    AddPageSubmenus(-1);
    EXPECT_EQ(Names(gIconMenuItems), (std::vector<std::string>{"I", "-"}));
}
