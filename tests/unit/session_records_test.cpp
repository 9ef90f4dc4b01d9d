// The pieces of session management that need no server: client identifiers,
// the address file's name, the exclusion list, saved words, the state file
// of window records and their matching, the session file's counts, and the
// exit dialog's layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "config/menu_item.h"
#include "services/exit_dialog.h"
#include "services/ksm_server.h"
#include "services/session_client.h"
#include "services/session_file.h"
#include "services/session_state.h"
#include "services/session_words.h"

namespace {

std::vector<SavedWindow> Read(const std::string& text) {
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    std::vector<SavedWindow> r = ReadStateRecords(f);
    if (f) fclose(f);
    return r;
}

TEST(ClientId, AddressPartSequenceAndForm) {
    EXPECT_EQ(ClientIdAddressPart("ab"), "616200");
    // A negative byte sum prints as its 32-bit two's complement.
    EXPECT_EQ(ClientIdAddressPart("\xff"), "ffffffff000");
    std::string a = FormatClientId("616200", 1700000000, 4242, 9999);
    std::string b = FormatClientId("616200", 1700000000, 4242, 10000);
    EXPECT_EQ(a, "1616200000170000000000000042429999");
    EXPECT_EQ(b.substr(b.size() - 4), "0000");
    EXPECT_EQ(a.substr(0, a.size() - 4), b.substr(0, b.size() - 4));
    char* first = GenerateClientId();
    char* second = GenerateClientId();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(std::regex_match(first, std::regex("^1[0-9a-f]+[0-9]{27}$"))) << first;
    std::string f = first, s = second;
    EXPECT_NE(f, s);
    EXPECT_EQ(f.substr(0, f.size() - 4).size(), s.substr(0, s.size() - 4).size());
    free(first);
    free(second);
}

TEST(AddressFile, NameFromTheDisplay) {
    struct Case {
        const char* display;
        const char* name;
    } cases[] = {
        {":0.0", "/run/SMServer__0"},
        {"host:10.0", "/run/SMServer_host_10"},
        {"localhost:10.0", "/run/SMServer_localhost_10"},
        {"unix/host:3", "/run/SMServer_unix_host_3"},
        {"a.b:1", "/run/SMServer_a.b_1"},
        {"", "/run/SMServer_"},
        {nullptr, "/run/SMServer_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSMServerFilePath(c.display, "/run"), c.name)
            << (c.display ? c.display : "null");
}

TEST(ExcludeApps, ListForTheSetting) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ExcludeAppsList("a,b"), (V{"a", "b", "zor-kdocker", "kdocker"}));
    EXPECT_EQ(ExcludeAppsList("my-kdocker"), (V{"my-kdocker"}));
    EXPECT_EQ(ExcludeAppsList(nullptr), V{});
}

TEST(SessionWords, JoinSplitAndLimits) {
    std::vector<std::string> words = {"sh", "-c", "a;b", "back\\slash"};
    std::string text;
    ASSERT_TRUE(JoinSessionWords(words, true, &text));
    EXPECT_EQ(SplitSessionWords(text.c_str(), ';', true), words);
    // Plain form: the legacy section's.
    ASSERT_TRUE(JoinSessionWords({"xclock", "-digital"}, false, &text));
    EXPECT_EQ(text, "xclock;-digital");
    // A command of 4096 characters does not fit; one of 4095 does.
    EXPECT_FALSE(JoinSessionWords({std::string(4096, 'x')}, true, &text));
    EXPECT_TRUE(JoinSessionWords({std::string(4095, 'x')}, true, &text));
    EXPECT_FALSE(JoinSessionWords({"two\nlines"}, true, &text));
}

TEST(SessionWords, SavedCommandsForOtherUsersAndMachines) {
    std::vector<std::string> out;
    ASSERT_TRUE(BuildStartWords({"xterm", "-e", "a b"}, "", "", nullptr, nullptr, &out));
    EXPECT_EQ(out, (std::vector<std::string>{"xterm", "-e", "a b"}));
    ASSERT_TRUE(BuildStartWords({"xterm"}, "localhost", "", nullptr, nullptr, &out));
    EXPECT_EQ(out, (std::vector<std::string>{"xterm"}));
    ASSERT_TRUE(BuildStartWords({"xterm"}, "", "nobody", nullptr, nullptr, &out));
    EXPECT_EQ(out, (std::vector<std::string>{"zor-su", "-u", "nobody", "-c", "xterm"}));
    ASSERT_TRUE(BuildStartWords({"xterm", "it's"}, "far.example", "", "ssh -X", "bob", &out));
    EXPECT_EQ(out,
              (std::vector<std::string>{"ssh", "-X", "bob@far.example", "'xterm'", "'it'\\''s'"}));
    // A machine name that would become an option, or carries shell text, and
    // a user that is no account are refused.
    for (const char* bad : {"-oProxyCommand=touch /tmp/x", "a b", "x;y", "$(id)"})
        EXPECT_FALSE(BuildStartWords({"xterm"}, bad, "", nullptr, nullptr, &out)) << bad;
    EXPECT_FALSE(BuildStartWords({"xterm"}, "", "no-such-user-here", nullptr, nullptr, &out));
}

TEST(StateFile, ReadsRecordsDefensively) {
    std::vector<SavedWindow> r = Read(
        "0,id=abc\n0,wOrig=1a\n0,frame=2b\n0,class=XTerm\n0,rname=xterm\n"
        "0,name=a=b=c\n0,pos=-20,15\n0,size=400,300\n0,flags=786432\n"
        "garbage line\n"
        "3,role=editor\n3,pos=1,x\n3,size=\n3,flags=-5\n3,novalue\n"
        "5,pos=99999999999,-99999999999\n5,size=0,-3\n");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(*r[0].clientId, "abc");
    EXPECT_EQ(*r[0].title, "a=b=c");
    EXPECT_EQ(r[0].x, -20);
    EXPECT_EQ(r[0].y, 15);
    EXPECT_EQ(r[0].width, 400);
    EXPECT_EQ(r[0].flags, 0xC0000u);
    EXPECT_FALSE(r[1].clientId.has_value());
    EXPECT_EQ(*r[1].role, "editor");
    EXPECT_EQ(r[1].x, 0);
    EXPECT_EQ(r[1].flags, 0u);
    // Numbers are kept within X's ranges.
    EXPECT_EQ(r[2].x, 32767);
    EXPECT_EQ(r[2].y, -32768);
    EXPECT_EQ(r[2].width, 1);
    EXPECT_EQ(r[2].height, 1);
    // The rest of an over-long line is not read as a line of its own.
    std::string longLine = "0,name=" + std::string(2000, 'x') + "7,pos=5,5\n";
    r = Read(longLine);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].title->size(), 1023u - 7u);
}

TEST(StateFile, RandomInputLeavesNoFault) {
    std::mt19937 rng(27);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        int n = static_cast<int>(rng() % 600);
        const char alphabet[] = "0123456789,=-\n\rposizeflagsidrolenameclass\xff";
        for (int i = 0; i < n; ++i)
            text += rng() % 3 ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(rng());
        std::vector<SavedWindow> r = Read(text);
        for (const SavedWindow& w : r) {
            EXPECT_GE(w.width, 0);
            EXPECT_LE(w.x, 32767);
        }
        MatchSavedWindow(r, "x", "y", "z", "w", "t");
    }
}

TEST(StateFile, MatchingCases) {
    std::vector<SavedWindow> r = Read(
        "0,role=main\n0,class=A\n0,rname=a\n0,name=T\n"  // no id: role only
        "1,id=S\n1,class=B\n1,rname=b\n1,name=Same\n"    // id S
        "2,id=S\n2,class=C\n2,rname=c\n2,name=Old\n");   // id S, other class
    // A record without id matches a window without id by its role alone.
    EXPECT_EQ(MatchSavedWindow(r, nullptr, "main", "X", "x", "other"), 0);
    // Without ids on both sides, equal class, name and title match: a program
    // without session support restarted by its command.
    EXPECT_EQ(MatchSavedWindow(r, nullptr, nullptr, "A", "a", "T"), 0);
    EXPECT_EQ(MatchSavedWindow(r, nullptr, nullptr, "A", "a", "other"), -1);
    EXPECT_EQ(MatchSavedWindow(r, "S", "main", "A", "a", "T"), 1);  // roles: record 0 has no id
    // Equal ids: class, name and title equal match.
    EXPECT_EQ(MatchSavedWindow(r, "S", nullptr, "B", "b", "Same"), 1);
    // Equal ids, other class: matches when the titles differ...
    EXPECT_EQ(MatchSavedWindow(r, "S", nullptr, "Z", "z", "New"), 1);
    // ...not when they are equal.
    EXPECT_EQ(MatchSavedWindow(r, "S", nullptr, "Z", "z", "Same"), 2);
    EXPECT_EQ(MatchSavedWindow(r, "other", nullptr, "B", "b", "Same"), -1);
    // Without class the record is not matched by names.
    EXPECT_EQ(MatchSavedWindow(r, "S", nullptr, nullptr, "b", "x"), -1);
}

TEST(StateFile, ValuesStayOnTheirLine) {
    EXPECT_EQ(StateLineValue("a\n5,pos=1,1"), "a 5,pos=1,1");
    EXPECT_TRUE(IsUsableClientId("1abc000"));
    for (const char* bad : {"", ".", "..", "a/b", "../x", "a\x01"})
        EXPECT_FALSE(IsUsableClientId(bad)) << bad;
}

TEST(SessionFile, CountsAreBoundedByTheKeys) {
    struct Case {
        const char* text;
        int count;
    } cases[] = {
        {"[S]\ncount = 2\nrestartCommand1 = a\nrestartCommand2 = b\n", 2},
        {"[S]\ncount = 2147483647\nrestartCommand3 = a\n", 3},
        {"[S]\ncount = -4\nrestartCommand1 = a\n", 0},
        {"[S]\ncount = x\n", 0},
        {"[S]\n", 0},
        {"[S]\ncount = 99999999999999999999\nprogram12 = a\n", 12},
        {"\x01\x02[S\ncount\n\xff\xfe", 0},
    };
    for (const Case& c : cases) {
        CSimpleIniA ini(true, false, false);
        ini.LoadData(c.text, std::strlen(c.text));
        EXPECT_EQ(SessionCount(ini, "S", "count", SessionIndexKeys()), c.count) << c.text;
    }
}

TEST(SessionFile, RandomInputLeavesNoFault) {
    std::mt19937 rng(2727);
    const char* pieces[] = {"[Session: saved by user]\n",
                            "count = ",
                            "restartCommand",
                            "clientId",
                            "program",
                            " = ",
                            ";",
                            "\\",
                            "\n",
                            "99999999999",
                            "-1",
                            "\xff\xfe",
                            "[",
                            "]",
                            "=",
                            "2"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        int n = static_cast<int>(rng() % 80);
        for (int i = 0; i < n; ++i)
            text += rng() % 4 ? pieces[rng() % (sizeof pieces / sizeof *pieces)]
                              : std::string(1, static_cast<char>(rng()));
        CSimpleIniA ini(true, false, false);
        ini.LoadData(text.data(), text.size());
        int count = SessionCount(ini, "Session: saved by user", "count", SessionIndexKeys());
        EXPECT_GE(count, 0);
        EXPECT_LE(count, 999999999);
        const char* v = ini.GetValue("Session: saved by user", "restartCommand2", "");
        SplitSessionWords(v, ';', true);
    }
}

MenuItem Item(const char* kind, const char* text, uint32_t function = 0,
              const char* exec = nullptr) {
    MenuItem m;
    InitMenuItem(&m);
    m.name = const_cast<char*>(kind);
    m.icon = const_cast<char*>(text);
    m.function = function;
    m.exec = const_cast<char*>(exec);
    m.flags = MI_STATIC;
    return m;
}

void Chain(std::vector<MenuItem>& items) {
    for (size_t i = 0; i + 1 < items.size(); ++i) items[i].next = &items[i + 1];
}

TEST(ExitDialogLayout, HeightDefaultsAndDisabledItems) {
    for (int m : {0, 4}) {
        std::vector<MenuItem> items = {Item("StaticText", "Bye"), Item("RadioButton", "Exit", 3),
                                       Item("RadioButton", "Reboot", 4), Item("OKButton", "Ok"),
                                       Item("CancelButton", "Cancel")};
        Chain(items);
        ExitDialogLayout L = LayOutExitDialog(items.data(), m, true, 0, false);
        EXPECT_EQ(L.y, 12 + (m + 9) + (m + 21) + (m + 9) + 2 * (m + 21) + (m + 22));
        EXPECT_EQ(L.defaultId, 100);
        ASSERT_GE(L.records.size(), 3u);
        EXPECT_TRUE(L.records[1].enabled);
        EXPECT_FALSE(L.records[2].enabled) << "a reboot item needs the display manager";
        EXPECT_EQ(L.records.back().kind, 2);
        EXPECT_EQ(L.records.back().defaultId, 100);
    }
    // A remote display with DefaultExitItem 5 and three enabled buttons:
    // the third is preselected.
    std::vector<MenuItem> items = {Item("RadioButton", "A", 3), Item("RadioButton", "B", 1),
                                   Item("RadioButton", "C", 93, "echo"), Item("Bogus", "x")};
    Chain(items);
    ExitDialogLayout L = LayOutExitDialog(items.data(), 0, false, 5, false);
    EXPECT_EQ(L.defaultId, 102);
    EXPECT_EQ(L.actions[2].command, "echo");
    EXPECT_TRUE(IsPowerItem(93, "sudo /sbin/poweroff"));
    EXPECT_FALSE(IsPowerItem(3, "xlock"));
}

// Icon items: a themed name (a context, no extension) is asked at 48 px in
// its context, then in "Actions"; a file or a name without context at its
// own size. One that cannot be loaded takes no identifier and no room.
std::vector<std::string> gIconAsks;
MzImage* RecordIconAsk(const char* name, int size, const char* context) {
    gIconAsks.push_back(std::string(name) + "|" + std::to_string(size) + "|" +
                        (context ? context : "-"));
    return nullptr;
}

TEST(ExitDialogLayout, IconItemsAskTheirSizeAndContext) {
    std::vector<MenuItem> items = {Item("IconImage", "system-log-out"), Item("IconPixmap", "a.png"),
                                   Item("IconImage", "plain"), Item("RadioButton", "Exit", 3)};
    items[0].iconContext = const_cast<char*>("Apps");
    items[1].iconContext = const_cast<char*>("Apps");
    Chain(items);
    gIconAsks.clear();
    ExitDialogLayout L = LayOutExitDialog(items.data(), 0, true, 0, false, RecordIconAsk);
    EXPECT_EQ(gIconAsks,
              (std::vector<std::string>{"system-log-out|48|Apps", "system-log-out|48|Actions",
                                        "a.png|-1|-", "plain|-1|-"}));
    EXPECT_TRUE(L.images.empty());
    EXPECT_EQ(L.firstRadioId, 100) << "a missing icon takes no identifier";
    EXPECT_EQ(L.y, 12 + 9 + 21);
}

}  // namespace
