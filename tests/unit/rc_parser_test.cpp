// The rc-file scanner and grammar: tokens, includes, every statement form,
// syntax errors and what stays in effect after them.
#include "config/rc_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/menu_item.h"
#include "config/named_menus.h"
#include "config/rc_restore_switch.h"
#include "config/rc_scanner.h"
#include "config/variables.h"
#include "core/command_line.h"
#include "functions/function_table.h"
#include "harness/named_menu_lists.h"
#include "harness/process.h"
#include "rc_parser.hpp"

namespace {

// The kind is what yylex returned: a single character such as '=' stands for itself, while named
// tokens have numbers from 256 up. The value stays empty for tokens without a text. Comparing two
// tokens includes the line.
struct Token {
    int kind;
    std::string value;
    int line;
    bool operator==(const Token&) const = default;
};

// Lets gtest print readable tokens when two token lists differ.
std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "{" << t.kind << ", \"" << t.value << "\", line " << t.line << "}";
}

// Tells Scan whether yylval.text belongs to the token just returned. Answering true for a token
// without a text would make Scan read and delete[] a pointer that is not this token's.
bool HasValue(int kind) { return kind != EMPTY && kind != PLUS && kind != MINUS && kind >= 256; }

// Scans the text as the file `name` and returns every token with the line on
// which the scanner stood when it was returned.
std::vector<Token> Scan(const std::string& text, const char* name = "test.rc") {
    // The cast is needed because fmemopen takes a non-const buffer; opened with "r", the stream
    // does not write to it.
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    RcScanFile(in, name);
    std::vector<Token> out;
    // yylex returns 0 at the end of the input, which is also where this loop ends.
    for (int kind; (kind = yylex()) != 0;) {
        std::string value;
        if (HasValue(kind)) {
            value = yylval.text;
            // The scanner hands over the text as a new array, so the receiver of the token has to
            // release it once it is copied.
            delete[] yylval.text;
        }
        // The line is read after yylex has returned, so a token whose match takes in a counted
        // newline already carries the number of the following line.
        out.push_back({kind, value, gRcLineNumber});
    }
    // Takes the stream away from the scanner before it is closed. The same name is passed again,
    // so gRcCurrentFile can still be checked after Scan.
    RcScanFile(nullptr, name);
    std::fclose(in);
    return out;
}

// Drops the line numbers for tests that look at kinds and texts alone.
std::vector<std::pair<int, std::string>> Kinds(const std::vector<Token>& tokens) {
    std::vector<std::pair<int, std::string>> out;
    for (const Token& t : tokens) out.emplace_back(t.kind, t.value);
    return out;
}

using KV = std::vector<std::pair<int, std::string>>;

struct ScanCase {
    const char* text;
    KV tokens;
};

}  // namespace

// The rules compete by length: a quoted text directly followed by letters is one WORD including
// its quotes, but a blank inside the quotes ends that word early, so "a b"c becomes a STRING and a
// WORD. In the same way [x]y is a WORD and not a section header.
TEST(RcScanner, TokenRules) {
    // "Key=" right before a newline collapses into a lone EMPTY and the key is lost, while a blank
    // before the '=' keeps the key as a WORD. At the end of the input without a newline it stays
    // WORD and '='. A carriage return is an ordinary word character, so files with CRLF line ends
    // produce an extra "\r" word after a header and values such as "b\r".
    const ScanCase cases[] = {
        {"a;b c ;note\n", {{WORD, "a;b"}, {WORD, "c"}}},
        {"Key=value", {{WORD, "Key"}, {'=', ""}, {WORD, "value"}}},
        {"Key = \"a b\"", {{WORD, "Key"}, {'=', ""}, {STRING, "a b"}}},
        {"Key=\n", {{EMPTY, ""}}},
        {"Key =\n", {{WORD, "Key"}, {EMPTY, ""}}},
        {"Key=", {{WORD, "Key"}, {'=', ""}}},
        {"\"abc\"def", {{WORD, "\"abc\"def"}}},
        {"\"a b\"c", {{STRING, "a b"}, {WORD, "c"}}},
        {"\"abc\" x", {{STRING, "abc"}, {WORD, "x"}}},
        {"\"abc\\\"", {{STRING, "abc\""}}},
        {"\"a\\\"b\\c\"", {{STRING, "a\"b\\c"}}},
        {"\"\"", {{STRING, ""}}},
        {"\"unclosed x", {{WORD, "\"unclosed"}, {WORD, "x"}}},
        {"[Variables] [My Menu]\n[x]y [open",
         {{VARIABLES, "Variables"}, {MENU, "My Menu"}, {WORD, "[x]y"}, {WORD, "[open"}}},
        {"[] [variables]", {{MENU, ""}, {MENU, "variables"}}},
        {"+ a - \n", {{PLUS, ""}, {WORD, "a"}, {MINUS, ""}}},
        {"+x a-b x+ +", {{WORD, "+x"}, {WORD, "a-b"}, {WORD, "x+"}, {WORD, "+"}}},
        {"ZORWM_EXIT ZORWMX zorwm_exit",
         {{FUNCTION, "ZORWM_EXIT"}, {WORD, "ZORWMX"}, {WORD, "zorwm_exit"}}},
        {"includes include.rc", {{WORD, "includes"}, {WORD, "include.rc"}}},
        {"[Variables]\r\nA=b\r\n",
         {{VARIABLES, "Variables"}, {WORD, "\r"}, {WORD, "A"}, {'=', ""}, {WORD, "b\r"}}},
        {"a|b,c", {{WORD, "a"}, {'|', ""}, {WORD, "b"}, {',', ""}, {WORD, "c"}}},
        {"a\xc3\xa9 \x01", {{WORD, "a\xc3\xa9"}, {WORD, "\x01"}}},
    };
    for (const ScanCase& c : cases) EXPECT_EQ(Kinds(Scan(c.text)), c.tokens) << c.text;
}

TEST(RcScanner, SectionNames) {
    // Names are compared with case, so "startup" is not the Startup section. Whatever is not one
    // of the fixed sections comes back as MENU, and the name in its value tells the menus apart.
    const std::pair<const char*, int> names[] = {
        {"Variables", VARIABLES},
        {"Shortcuts", SHORTCUTS},
        {"ApplicationAttributes", APPATTR},
        {"ShortCutKeys", SHORTCUTKEYS},
        {"Indicators", INDICATORS},
        {"ExitDialog", EXITDIALOG},
        {"Startup", STARTUP},
        {"Accessories", ACCESSORIES},
        {"DesktopMenu", MENU},
        {"startup", MENU},
    };
    for (const auto& [name, token] : names) {
        auto tokens = Scan(std::string("[") + name + "]");
        // A header has to be exactly one token; the check also guards the access to tokens[0]
        // below.
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_EQ(tokens[0].kind, token) << name;
        EXPECT_EQ(tokens[0].value, name);
    }
}

TEST(RcScanner, LineCounting) {
    // Newlines inside headers, strings and the run of an empty value are not
    // counted; those of "+" and "-" at a line end are.
    auto tokens = Scan("a\n[A\nB]\nb \"x\ny\" c\nk=\n\n\nd +\ne -\nf");
    std::vector<Token> expect = {
        {WORD, "a", 1}, {MENU, "A\nB", 2}, {WORD, "b", 3}, {STRING, "x\ny", 3},
        {WORD, "c", 3}, {EMPTY, "", 4},    {WORD, "d", 5}, {PLUS, "", 6},
        {WORD, "e", 6}, {MINUS, "", 7},    {WORD, "f", 7},
    };
    EXPECT_EQ(tokens, expect);
}

// Only the prefix counts, not whether the function exists. A misspelt name therefore still scans
// as FUNCTION and is refused later, when it is looked up.
TEST(RcScanner, IsFunctionName) {
    EXPECT_TRUE(IsFunctionName("ZORWM_"));
    EXPECT_TRUE(IsFunctionName("ZORWM_EXIT"));
    EXPECT_FALSE(IsFunctionName("ZORWM"));
    EXPECT_FALSE(IsFunctionName("zorwm_EXIT"));
    EXPECT_FALSE(IsFunctionName(nullptr));
}

TEST(RcScanner, IncludeSwitchesFilesAndComesBack) {
    harness::TempDir dir;
    ASSERT_TRUE(harness::WriteFile(dir / "inner.rc", "i1\n\ni2"));
    std::string inner = dir / "inner.rc";
    auto tokens = Scan("a\ninclude " + inner + " y\nz", "outer.rc");
    std::vector<Token> expect = {
        {WORD, "a", 1}, {WORD, "i1", 1}, {WORD, "i2", 3}, {WORD, "y", 2}, {WORD, "z", 3},
    };
    EXPECT_EQ(tokens, expect);
    EXPECT_STREQ(gRcCurrentFile, "outer.rc");
    // The depth has to return to 0, or later includes would run into the nesting limit too early.
    EXPECT_EQ(gRcIncludeDepth, 0);
}

TEST(RcScanner, IncludeNamesTheFileAsWritten) {
    harness::TempDir dir;
    std::string inner = dir / "inner.rc";
    // The second line has a word where '=' is expected, so the parse stops while the included file
    // is still open.
    ASSERT_TRUE(harness::WriteFile(inner, "[Variables]\nbad line here\n"));
    testing::internal::CaptureStderr();
    int r = ParseRcString(("include " + inner + "\n").c_str(), "main.rc");
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, 1);
    // The error lies in the included file; the scanner still names it.
    EXPECT_NE(log.find("dar-od: " + inner + ": 2: syntax error\n"), std::string::npos) << log;
    // The aborted parse leaves the scanner inside the include, which is the state the following
    // parse has to cope with.
    EXPECT_EQ(std::string(gRcCurrentFile), inner);
    // The next parse starts clean at depth 0.
    EXPECT_EQ(ParseRcString("", "next.rc"), 0);
    EXPECT_EQ(gRcIncludeDepth, 0);
    EXPECT_STREQ(gRcCurrentFile, "next.rc");
}

TEST(RcScanner, MissingIncludeIsReportedAndSkipped) {
    harness::TempDir dir;
    std::string missing = dir / "missing.rc";
    testing::internal::CaptureStderr();
    auto tokens = Scan("a\ninclude " + missing + " b");
    std::string log = testing::internal::GetCapturedStderr();
    // The parentheses keep the commas inside the braces from being taken for macro argument
    // separators. The word after the missing file is still delivered.
    EXPECT_EQ(Kinds(tokens), (KV{{WORD, "a"}, {WORD, "b"}}));
    EXPECT_NE(log.find("dar-od: 2: Cannot read from include file \"" + missing + "\".\n"),
              std::string::npos)
        << log;
}

TEST(RcScanner, IncludeDepthIsLimitedToEight) {
    harness::TempDir dir;
    // f0 includes f1 ... f8 includes f9.
    for (int i = 0; i <= 9; ++i) {
        // Each file has a word before and one after its include, so the word list shows both how
        // deep the scanner went and that it came back through every level.
        std::string text = "w" + std::to_string(i);
        if (i < 9)
            text +=
                " include " + (dir / ("f" + std::to_string(i + 1))) + " after" + std::to_string(i);
        // f8 and f9 really exist, so f8 can be refused for its depth alone and not because it is
        // missing.
        ASSERT_TRUE(harness::WriteFile(dir / ("f" + std::to_string(i)), text));
    }
    testing::internal::CaptureStderr();
    // The main file opens f0 at depth 1, which makes f7 the eighth and last one. Its include of f8
    // is skipped, and "after7" follows "w7" directly.
    auto tokens = Scan("include " + (dir / "f0"));
    std::string log = testing::internal::GetCapturedStderr();
    std::vector<std::string> words;
    for (const Token& t : tokens) words.push_back(t.value);
    // The main file and eight included ones are open: the ninth include is
    // refused and the eighth file goes on.
    std::vector<std::string> expect = {"w0",     "w1",     "w2",     "w3",     "w4",     "w5",
                                       "w6",     "w7",     "after7", "after6", "after5", "after4",
                                       "after3", "after2", "after1", "after0"};
    EXPECT_EQ(words, expect);
    EXPECT_NE(
        log.find("dar-od: 1: Includes nested too deeply, ignoring file \"" + (dir / "f8") + "\"\n"),
        std::string::npos)
        << log;
}

TEST(RcScanner, IncludeFollowedByNewlineTakesTheNextLine) {
    harness::TempDir dir;
    ASSERT_TRUE(harness::WriteFile(dir / "inner.rc", "in"));
    // Standard output is captured because the newline after "include" matches no rule there and is
    // echoed instead of being dropped.
    testing::internal::CaptureStdout();
    auto tokens = Scan("include\n" + (dir / "inner.rc") + " out\nlast");
    std::string echoed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(echoed, "\n");
    // The echoed newline is not counted: the line number lags by one.
    std::vector<Token> expect = {{WORD, "in", 1}, {WORD, "out", 1}, {WORD, "last", 2}};
    EXPECT_EQ(tokens, expect);
}

namespace {

using harness::FreeNamedMenus;

// Variables and functions are looked up in hash tables, which have to exist before the first
// parse. The menus a parse builds stay in globals, so they are released after each test to keep
// the next one independent.
class RcGrammar : public testing::Test {
protected:
    void SetUp() override {
        BuildVarHash();
        BuildFunctionHash();
    }
    void TearDown() override {
        DeleteVarHash();
        FreeNamedMenus();
    }

    // Parses and returns the log.
    std::string Parse(const std::string& text, int expected, const char* name = "test.rc") {
        // The result is 0 for an accepted text, 1 for a syntax error and 2 when the parser stack
        // is exhausted. It is checked with EXPECT because gtest's ASSERT macros cannot be used in
        // a function that returns a value.
        testing::internal::CaptureStderr();
        int r = ParseRcString(text.c_str(), name);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, expected) << text << "\n" << log;
        return log;
    }
};

}  // namespace

TEST_F(RcGrammar, EmptyAndCommentOnlyFilesParse) {
    EXPECT_EQ(Parse("", 0), "");
    EXPECT_EQ(Parse("; nothing here\n   \n;more\n", 0), "");
    // Sections may be empty and follow one another directly, without a message.
    EXPECT_EQ(Parse("[Variables]\n[Startup]\n[ShortCutKeys]\n[PagerMenu]\n", 0), "");
}

TEST_F(RcGrammar, SyntaxErrorMessageNamesFileAndLine) {
    std::string log = Parse("\n\nword\n[Variables]\n", 1, "my.rc");
    // The whole log is compared, so a second report of the same error would fail too.
    EXPECT_EQ(log, "dar-od: my.rc: 3: syntax error\ndar-od: Continue to restore...\n");
}

// An error is seen at the token after it; when an include begins or ends
// between the two, the file whose text is wrong is named: the one left
// with an unfinished line, or the one whose first token cannot follow.
TEST_F(RcGrammar, SyntaxErrorNextToAnIncludeNamesTheFileThatHoldsIt) {
    harness::TempDir dir;
    const std::string inner = dir / "inner.rc";
    // The file name is the same in all rows, which lets the main texts and the expected places be
    // built before the loop; the loop then rewrites the file for each row.
    const struct {
        const char* inner;
        std::string main;
        std::string blamed;
    } cases[] = {
        // Unfinished last line; the main file goes on, or ends.
        {"[Variables]\nA = 1\nBad = a b\n", "include " + inner + "\n[Variables]\nB = 2\n",
         inner + ": 3"},
        {"[Variables]\nA = 1\nBad = a b\n", "[Variables]\ninclude " + inner + "\n", inner + ": 3"},
        {"[ShortCutKeys]\nCtrl|Alt|b\n", "include " + inner + "\n[Variables]\n", inner + ": 2"},
        // The included file is whole; the main file's next token is wrong.
        {"[Variables]\nA = 1\n", "include " + inner + "\n= 2\n", "main.rc: 2"},
        // The main file's line is unfinished when the include begins.
        {"[Variables]\nA = 1\n", "[Variables]\nBad\ninclude " + inner + "\n", "main.rc: 2"},
        // The included file's first token is wrong after a whole main file.
        {"= 1\n", "[Variables]\nA = 1\ninclude " + inner + "\n", inner + ": 1"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(harness::WriteFile(inner, c.inner));
        std::string log = Parse(c.main, 1, "main.rc");
        EXPECT_NE(log.find("dar-od: " + c.blamed + ": syntax error\n"), std::string::npos)
            << c.main << "\n"
            << log;
        // The stored place has to agree with the printed one.
        EXPECT_EQ(std::string(gRcErrorPlace.file) + ": " + std::to_string(gRcErrorPlace.line),
                  c.blamed);
    }
}

TEST_F(RcGrammar, VariablesRouteToSetVariableAndEarlierLinesStay) {
    // Both are set to true first, so the test can tell a value taken from the text from one left
    // alone.
    UseTaskbar = true;
    EmbeddedPager = true;
    // "Empty=" and "Key =" pass without a message. An unknown name or a bad boolean is logged but
    // does not stop the parse; only the stray word before HideMACLabelIfZero does, which is why
    // that line has no effect.
    std::string log = Parse(
        "[Variables]\nUseTaskbar=false\nEmpty=\nKey =\nNoSuchSetting = \"x\"\n"
        "EmbeddedPager = a b\nHideMACLabelIfZero=false\n",
        1);
    EXPECT_FALSE(UseTaskbar);
    // The line with two values: the first one is handed on, the second word
    // starts a line that the next word cannot continue; nothing after it is
    // read.
    EXPECT_TRUE(EmbeddedPager);
    EXPECT_TRUE(HideMACLabelIfZero);
    EXPECT_EQ(log,
              "dar-od: 5: 'NoSuchSetting' is unknown variable\n"
              "dar-od: 6: 'a' is not boolean\n"
              "dar-od: test.rc: 7: syntax error\n"
              "dar-od: Continue to restore...\n");
    // The settings are globals that outlive the test, and the text has switched this one off.
    UseTaskbar = true;
}

TEST_F(RcGrammar, MenuItemsAndSubmenus) {
    MenuItem* before = gPagerMenuItems;
    // Line breaks do not structure a menu: "Deep" opens its submenu, fills it and closes it on one
    // line. The lone "-" then closes "Sub", so "Last" is again a top-level item and the outer list
    // has five.
    Parse(
        "[PagerMenu]\n"
        "\"Run\" \"icon\" \"ctx\" \"xterm -e top\"\n"
        "\"Exit\" \"\" \"\" ZORWM_EXIT\n"
        "\"Bad\" \"\" \"\" ZORWM_NO_SUCH_FUNCTION\n"
        "\"Sub\" \"folder\" \"\" +\n"
        "   \"Inner\" \"\" \"\" \"cmd\"\n"
        "   \"Deep\" \"\" \"\" + \"D\" \"\" \"\" ZORWM_SEPARATOR -\n"
        "-\n"
        "\"Last\" \"\" \"\" \"last\"\n",
        0);
    MenuItem* m = gPagerMenuItems;
    ASSERT_NE(m, before);
    ASSERT_EQ(CountMenuItems(m), 5);
    EXPECT_STREQ(m->name, "Run");
    EXPECT_STREQ(m->icon, "icon");
    EXPECT_STREQ(m->iconContext, "ctx");
    EXPECT_STREQ(m->exec, "xterm -e top");
    // A quoted command gets the number 93 and keeps its text in exec; a function gets its own
    // number and an empty exec, as "Exit" below shows.
    EXPECT_EQ(m->function, 93u);
    EXPECT_EQ(m->flags, MI_PARSED);
    EXPECT_EQ(m->x, -1);
    m = m->next;
    EXPECT_EQ(m->function, 2u);
    EXPECT_STREQ(m->exec, "");
    m = m->next;
    // An unknown function leaves 0 and the item stays in the menu; the parse still succeeds.
    EXPECT_EQ(m->function, 0u);
    m = m->next;
    // An item opened with "+" gets 92 and carries its entries in children.
    EXPECT_EQ(m->function, 92u);
    ASSERT_EQ(CountMenuItems(m->children), 2);
    EXPECT_STREQ(m->children->name, "Inner");
    MenuItem* deep = m->children->next;
    ASSERT_NE(deep->children, nullptr);
    EXPECT_EQ(deep->children->function, 91u);
    EXPECT_STREQ(m->next->name, "Last");
    EXPECT_EQ(m->next->next, nullptr);
}

TEST_F(RcGrammar, NamedMenusReplacedWholeAndEmptySectionKeepsThem) {
    Parse("[ClockMenu]\n\"A\" \"\" \"\" \"a\"\n[ClockMenu]\n\"B\" \"\" \"\" \"b\"\n", 0);
    ASSERT_NE(gClockMenuItems, nullptr);
    // The second section of the same name takes the place of the first instead of being appended
    // to it.
    EXPECT_STREQ(gClockMenuItems->name, "B");
    MenuItem* kept = gClockMenuItems;
    Parse("[ClockMenu]\n[Variables]\n", 0);
    // Comparing the pointers shows that the list was left alone and not rebuilt.
    EXPECT_EQ(gClockMenuItems, kept);
    // A section that names no menu is parsed and stored nowhere.
    MenuItem* desktop = gDesktopMenuItems;
    Parse("[Something Else]\n\"X\" \"\" \"\" \"x\"\n", 0);
    EXPECT_EQ(gDesktopMenuItems, desktop);
}

TEST_F(RcGrammar, MenuItemWithWordInsteadOfFunctionIsAnError) {
    // The fourth field must be a quoted command, a function or "+"; a bare word is none of these.
    Parse("[PagerMenu]\n\"A\" \"\" \"\" word\n", 1);
    Parse("[PagerMenu]\n\"A\" \"\" \"\" + \"B\" \"\" \"\" \"b\"\n", 1);  // never closed
}

TEST_F(RcGrammar, ShortcutsAcceptPositions) {
    // Either coordinate may be missing, and a "!" may stand before a number, for commands and
    // functions alike. Only the acceptance of these forms is checked here.
    Parse(
        "[Shortcuts]\n"
        "\"A\" \"\" \"\" \"a\" 10,20\n"
        "\"B\" \"\" \"\" \"b\" !3\n"
        "\"C\" \"\" \"\" \"c\" ,5\n"
        "\"D\" \"\" \"\" \"d\"\n"
        "\"E\" \"\" \"\" ZORWM_EXIT !1,!2\n"
        "\"F\" \"\" \"\" ZORWM_EXIT 7\n"
        "\"G\" \"\" \"\" ZORWM_EXIT ,8\n"
        "\"H\" \"\" \"\" ZORWM_EXIT\n",
        0);
    // A comma promises a second number, so a line that ends after it is an error.
    Parse("[Shortcuts]\n\"A\" \"\" \"\" \"a\" 10,\n", 1);
}

TEST_F(RcGrammar, ExitDialogItems) {
    // A quoted command or a function is taken as the action only after both texts; without one the
    // item is kept with function 0.
    Parse(
        "[ExitDialog]\n"
        "logout \"icon1\" \"ctx\" ZORWM_LOGOUT\n"
        "custom \"icon2\" \"ctx\" \"my command\"\n"
        "ignored \"icon3\" \"ctx\"\n"
        "plain \"icon4\"\n",
        0);
    MenuItem* m = gExitDialogItems;
    ASSERT_EQ(CountMenuItems(m), 4);
    EXPECT_STREQ(m->name, "logout");
    EXPECT_EQ(m->function, 3u);
    EXPECT_STREQ(m->iconContext, "ctx");
    m = m->next;
    EXPECT_EQ(m->function, 93u);
    EXPECT_STREQ(m->exec, "my command");
    m = m->next;
    EXPECT_STREQ(m->icon, "icon3");
    EXPECT_EQ(m->iconContext, nullptr);  // the second text is ignored
    EXPECT_EQ(m->function, 0u);
    m = m->next;
    EXPECT_STREQ(m->name, "plain");
    EXPECT_EQ(m->iconContext, nullptr);
    // Items are named by a word.
    Parse("[ExitDialog]\n\"logout\" \"icon\"\n", 1);
}

TEST_F(RcGrammar, DeepNestingGrowsTheStackUpToItsLimit) {
    // Each open submenu holds four stack entries plus one per completed item.
    auto nested = [](int depth) {
        std::string text = "[PagerMenu]\n";
        for (int i = 0; i < depth; ++i) text += "\"s\" \"\" \"\" +\n";
        text += "\"x\" \"\" \"\" \"x\"\n";
        for (int i = 0; i < depth; ++i) text += "-\n";
        return text;
    };
    // Four entries a level make about 2000 for 500 levels, which still fit, and about 12000 for
    // 3000 levels, which do not.
    Parse(nested(500), 0);
    // The top level holds just the outermost submenu; the other items hang below it through
    // children.
    EXPECT_EQ(CountMenuItems(gPagerMenuItems), 1);
    FreeNamedMenus();
    std::string log = Parse(nested(3000), 2);
    EXPECT_NE(log.find(": memory exhausted\ndar-od: Continue to restore...\n"), std::string::npos)
        << log;
}

TEST_F(RcGrammar, UndefinedConstructsInEachSectionAreErrors) {
    // In order: an unquoted value, a class without attributes, four texts instead of five, a
    // quoted word where a bare one belongs, an unquoted command, and a key without a modifier
    // part. In the last row "a=" before the newline scans as a single EMPTY, so the key is missing
    // after the '|'.
    const char* bad[] = {
        "[ApplicationAttributes]\n\"*\" OPACITY=80\n",
        "[ApplicationAttributes]\n\"*\"\n",
        "[Indicators]\n\"a\" \"b\" \"c\" \"d\"\n",
        "[Accessories]\n\"a\" \"b\" c \"d\"\n",
        "[Startup]\nword\n",
        "[ShortCutKeys]\nF12=\"cmd\"\n",
        "[ShortCutKeys]\nCtrl|a=\n",
    };
    for (const char* text : bad) Parse(text, 1);
    // With a blank before the '=' the empty binding is accepted and ignored.
    Parse("[ShortCutKeys]\nCtrl|a =\n", 0);
}

TEST(RcGrammarDeathTest, ErrorWithRestoreSwitchOffRestartsWithoutConfiguration) {
    // The re-executed program does not exist here, so the restart ends the
    // process with 1 after logging what it would run.
    static char program[] = "dar-od-not-installed-anywhere";
    // The vector ends with a null pointer, as the exec functions require, and is static so that
    // gArgv does not point to a dead local.
    static char* argv[] = {program, nullptr};
    // The statement runs in a child process, so the changed globals and the exit do not reach the
    // other tests. The expected text is a regular expression: the dots are escaped, and " +"
    // allows for more than one blank.
    EXPECT_EXIT(
        {
            gArgc = 1;
            gArgv = argv;
            gRestoreRcOnError = false;
            ParseRcString("stray", "broken.rc");
        },
        testing::ExitedWithCode(1),
        "broken.rc: 1: syntax error\ndar-od: Restarting with the minimum configuration\\.\\.\\.\n"
        "restart \"dar-od-not-installed-anywhere +-r +-n +\"");
}
