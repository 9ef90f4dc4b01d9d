// Dropped URI lists without a server: decoding the pieces, the outgoing
// URIs, the icon places, and the file operations into real folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/menu_item.h"
#include "core/child_reaper.h"
#include "core/globals.h"
#include "core/launch_record.h"
#include "shell/dnd_menu.h"
#include "shell/drop_uris.h"
#include "shell/item_drag.h"
#include "wm/atoms.h"
#include "wm/property_reader.h"
#include "zorcore/dirs.h"

namespace {

// The awkward names every file operation must keep intact.
const std::vector<std::string> kNames = {"a b.txt",    "100%.txt", "#hash", "it's \"q\"",
                                         "line\nfeed", "\xff.bin", "plain"};

std::string CaptureLog(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

std::string Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

bool WaitFor(const std::function<bool()>& f) {
    for (int i = 0; i < 200; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return f();
}

TEST(DropPieces, EscapesAndUrisRoundTripEveryName) {
    for (const std::string& name : kNames) {
        const std::string path = "/tmp/x/" + name;
        const std::string uri = FileUri(path);
        EXPECT_EQ(uri.find('\n'), std::string::npos) << uri;
        EXPECT_EQ(uri.find(' '), std::string::npos) << uri;
        EXPECT_EQ(uri.find('#'), std::string::npos) << uri;
        EXPECT_EQ(PercentDecode(uri.substr(7)), path) << uri;
    }
    EXPECT_EQ(FileUri("/a b/%"), "file:///a%20b/%25");
    // Escapes name bytes, UTF-8 or not; a lone '%' stays.
    EXPECT_EQ(PercentDecode("%FF%41%e2%82%ac"),
              "\xff"
              "A\xe2\x82\xac");
    EXPECT_EQ(PercentDecode("50% off%4"), "50% off%4");
}

TEST(DropPieces, APieceBecomesItsPath) {
    auto onlyBlank = [](const char* p) {
        return std::string(p) == "/a b" || std::string(p) == "//a b";
    };
    struct Case {
        const char* piece;
        int kind;
        const char* locale;
        std::string path;
    } cases[] = {
        {"file:///a%20b", 0, "C.UTF-8", "/a b"},         // the escaped name does not exist
        {"file:/a b", 0, "C", "/a b"},                   // one slash, existing as it stands
        {"file:///x%FFy", 0, "en_US.UTF-8", "/x\xffy"},  // not UTF-8 once decoded
        {"/plain", 0, "C", "/plain"},
        {"file:///a%20b", 3, "C", "file:///a b"},         // URL kinds keep the scheme, decoded
        {"file:///a b", 4, "C", "file:///a b"},           // ... or whole when it names a file
        {"file:///%D0%B0", 0, "ru_RU.KOI8-R", "/\xc1"},   // percent-decoded, then KOI8
        {"file:///\xd0\xb0", 0, "ru_RU.koi8r", "/\xc1"},  // UTF-8 converted as it stands
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropPiecePath(c.piece, c.kind, c.locale, +onlyBlank), c.path) << c.piece;
}

// A broken escape or an escaped NUL would name another file: the piece is
// refused (empty), whatever the kind.
TEST(DropPieces, BrokenEscapesAndNulsAreRefused) {
    auto none = [](const char*) { return false; };
    for (const char* piece : {"file:///tmp/x/a%00bcd", "file:///tmp/x/a%zzb%20", "file:///a%20b%2",
                              "/tmp/%20%0", "file:///tmp/50%"})
        for (int kind : {0, 1, 3})
            EXPECT_EQ(DropPiecePath(piece, kind, "C.UTF-8", +none), "") << piece << " " << kind;
    // A name that is there as it stands needs no decoding.
    auto there = [](const char* p) { return std::string(p) == "/tmp/50%"; };
    EXPECT_EQ(DropPiecePath("file:///tmp/50%", 0, "C", +there), "/tmp/50%");
}

TEST(DropPieces, SourcesHoldingTheDestinationAreRefused) {
    char tmpl[] = "/tmp/drop-refuse-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string t = tmpl;
    ASSERT_EQ(system(("mkdir -p '" + t + "/x/sub' '" + t + "/Desktop/in'").c_str()), 0);
    ASSERT_EQ(symlink((t + "/Desktop").c_str(), (t + "/x/link").c_str()), 0);
    const std::string dest = t + "/Desktop";
    struct Case {
        std::string path;
        bool refused;
    } cases[] = {
        {t + "/x/sub/..", true},
        {t + "/x/sub/.", true},
        {t + "/x/", false},
        {t, true},
        {dest, true},
        {dest + "/", true},
        {t + "/x/link", true},
        {"/", true},
        {"", true},
        {t + "/x/sub", false},
        {dest + "/in", false},
        {t + "/Desk", false},
        {t + "/x/missing", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DropSourceRefused(c.path, dest), c.refused) << c.path;
    EXPECT_EQ(system(("rm -rf '" + t + "'").c_str()), 0);
}

TEST(DropPieces, DroppedIconsGoColumnByColumn) {
    const std::vector<Point> three = {{352, 252}, {352, 320}, {352, 388}};
    EXPECT_EQ(DroppedIconPlaces(Point{400, 300}, 3, 48, 20, 20, 1000), three);
    // The work area ends below the second row: a new column at the first row.
    const std::vector<Point> wrapped = {{352, 252}, {352, 320}, {420, 252}};
    EXPECT_EQ(DroppedIconPlaces(Point{400, 300}, 3, 48, 20, 20, 380), wrapped);
    // A drop below the work area: one icon a column.
    const std::vector<Point> row = {{352, 252}, {420, 252}, {488, 252}};
    EXPECT_EQ(DroppedIconPlaces(Point{400, 300}, 3, 48, 20, 20, 100), row);
    EXPECT_EQ(DroppedIconPlace(Point{400, 300}, 2, 48, 20, 20, 380), wrapped[2]);
}

TEST(DropPieces, WorkAreaTestCountsFromItsOffset) {
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{150, 150, true}, {101, 101, true}, {100, 150},      {899, 699, true},
                 {900, 650},       {650, 700},       {850, 650, true}};
    for (const Case& c : cases)
        EXPECT_EQ(InsideWorkArea(c.x, c.y, 100, 100, 800, 600), c.inside) << c.x << "," << c.y;
}

TEST(PropertyPieces, ChunkFollowsTheRequestLimit) {
    EXPECT_EQ(PropertyChunkBytes(65535), 262040u);
    EXPECT_EQ(PropertyChunkBytes(65536), 262040u + 4);
    EXPECT_EQ(PropertyChunkBytes(4194303), 262144u);
}

class DropFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/drop-uris-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        savedHome = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        ResetZorDirs();
        src = dir + "/src";
        dst = dir + "/dst";
        mkdir(src.c_str(), 0700);
        mkdir(dst.c_str(), 0700);
        XA_XdndActionCopy = 1001;
        XA_XdndActionMove = 1002;
        XA_XdndActionLink = 1003;
        XA_XdndActionPrivate = 1004;
        XA_XdndActionAsk = 1005;
        gHaveFops = false;
        InitChildReaper();
    }
    void TearDown() override {
        delete gDndMenu;
        gDndMenu = nullptr;
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        setenv("HOME", savedHome.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        ResetZorDirs();
    }
    // The URI list of the names in the source folder, each with its text.
    std::string MakeFiles(const std::vector<std::string>& names) {
        std::string list;
        for (const std::string& n : names) {
            Write(src + "/" + n, "data of " + n);
            list += FileUri(src + "/" + n) + "\r\n";
        }
        return list;
    }
    // The drop and the children it starts, until it ends.
    bool Drop(const std::string& list, Atom action, const std::string& to,
              MenuItem* item = nullptr) {
        bool r = false;
        log = CaptureLog([&] {
            r = DropUris(list, action, 0, to.c_str(), item, false, true);
            EndDrops();
        });
        return r;
    }
    static void EndDrops() {
        EXPECT_TRUE(WaitFor([] {
            ReapFinishedChildren();
            return !DropJobsRunning();
        }));
    }
    std::string dir, src, dst, savedHome, log;
};

TEST_F(DropFiles, CopyMoveAndLinkKeepEveryName) {
    struct Case {
        Atom* action;
        bool sourceStays;
        bool link;
    } cases[] = {{&XA_XdndActionCopy, true, false},
                 {&XA_XdndActionLink, true, true},
                 {&XA_XdndActionMove, false, false}};
    for (const Case& c : cases) {
        std::string cmd = "rm -rf '" + dst + "' && mkdir '" + dst + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        const std::string list = MakeFiles(kNames);
        EXPECT_TRUE(Drop(list, *c.action, dst)) << log;
        for (const std::string& n : kNames) {
            EXPECT_EQ(Read(dst + "/" + n), "data of " + n) << n << log;
            EXPECT_EQ(Exists(src + "/" + n), c.sourceStays) << n;
            if (c.link) {
                char target[4096] = {};
                ASSERT_GT(readlink((dst + "/" + n).c_str(), target, sizeof target - 1), 0);
                EXPECT_EQ(target, "../src/" + n);
            }
        }
    }
}

TEST_F(DropFiles, ATargetLinkIsReplacedNotWrittenThrough) {
    // A dangling link: no overwrite question, and nothing may appear where
    // it points.
    const std::string victim = dir + "/outside";
    for (Atom* action : {&XA_XdndActionCopy, &XA_XdndActionLink, &XA_XdndActionMove}) {
        unlink((dst + "/f").c_str());
        ASSERT_EQ(symlink(victim.c_str(), (dst + "/f").c_str()), 0);
        const std::string list = MakeFiles({"f"});
        EXPECT_TRUE(Drop(list, *action, dst)) << log;
        EXPECT_FALSE(Exists(victim));
        EXPECT_EQ(Read(dst + "/f"), "data of f");
    }
}

// Every copy runs as a child: the drop returns at once, and the next name
// is copied when the reaper reports the end of the one before.
TEST_F(DropFiles, CopiesRunAsChildrenOneAfterTheOther) {
    const std::string list = FileUri(src + "/small") + "\n" + FileUri(src + "/large") + "\n";
    Write(src + "/small", std::string(5000000, 's'));
    Write(src + "/large", std::string(5000001, 'l'));
    bool r = false;
    log = CaptureLog(
        [&] { r = DropUris(list, XA_XdndActionCopy, 0, dst.c_str(), nullptr, false, true); });
    EXPECT_TRUE(r) << log;
    EXPECT_TRUE(DropJobsRunning());
    EXPECT_FALSE(Exists(dst + "/large")) << "its copy starts after the first one's end";
    EndDrops();
    struct stat st;
    ASSERT_EQ(stat((dst + "/small").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 5000000);
    ASSERT_EQ(stat((dst + "/large").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 5000001);
}

TEST_F(DropFiles, AMoveToAnotherFileSystemArrivesWhole) {
    char tmpl[] = "/dev/shm/drop-uris-XXXXXX";
    if (!mkdtemp(tmpl)) GTEST_SKIP() << "no /dev/shm";
    const std::string shm = tmpl;
    struct stat a, b;
    ASSERT_EQ(stat(shm.c_str(), &a), 0);
    ASSERT_EQ(stat(dst.c_str(), &b), 0);
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "one file system";
    const std::string body(3 << 20, 'm');
    Write(shm + "/moved me", body);
    EXPECT_TRUE(Drop(FileUri(shm + "/moved me"), XA_XdndActionMove, dst)) << log;
    EXPECT_TRUE(WaitFor([&] { return !Exists(shm + "/moved me"); }));
    EXPECT_EQ(Read(dst + "/moved me"), body);
    rmdir(shm.c_str());
}

TEST_F(DropFiles, WhatEntersTheTrashGetsItsInfoFile) {
    const std::string trash = GetZorDir(ZOR_DIR_TRASH);
    std::string cmd = "mkdir -p '" + trash + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const std::string info = dir + "/data/Trash/info/";
    EXPECT_TRUE(Drop(MakeFiles({"copied one"}), XA_XdndActionCopy, trash)) << log;
    EXPECT_TRUE(Exists(src + "/copied one"));
    EXPECT_EQ(Read(trash + "/copied one"), "data of copied one");
    EXPECT_NE(Read(info + "copied one.trashinfo").find("Path="), std::string::npos);
    EXPECT_TRUE(Drop(MakeFiles({"moved one"}), XA_XdndActionMove, trash)) << log;
    EXPECT_FALSE(Exists(src + "/moved one"));
    EXPECT_TRUE(Exists(info + "moved one.trashinfo"));
}

// A copy into the trash is a child too: the drop returns at once and the
// info files are there when the copies have ended.
TEST_F(DropFiles, CopiesIntoTheTrashRunAsChildren) {
    const std::string trash = GetZorDir(ZOR_DIR_TRASH);
    std::string cmd = "mkdir -p '" + trash + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const std::string info = dir + "/data/Trash/info/";
    const std::string list = MakeFiles({"first", "second"});
    bool r = false;
    log = CaptureLog(
        [&] { r = DropUris(list, XA_XdndActionCopy, 0, trash.c_str(), nullptr, false, true); });
    EXPECT_TRUE(r) << log;
    EXPECT_TRUE(DropJobsRunning());
    EXPECT_FALSE(Exists(info + "second.trashinfo")) << "its copy starts after the first one's end";
    EndDrops();
    for (const char* n : {"first", "second"}) {
        EXPECT_EQ(Read(trash + "/" + n), std::string("data of ") + n);
        EXPECT_NE(Read(info + n + ".trashinfo").find("Path="), std::string::npos) << n;
        EXPECT_TRUE(Exists(src + "/" + n));
    }
}

TEST_F(DropFiles, BadDropsAreLoggedAndChangeNothing) {
    EXPECT_FALSE(Drop(MakeFiles({"p"}), XA_XdndActionPrivate, dst));
    EXPECT_NE(log.find("None or private xdnd action 1004"), std::string::npos) << log;
    EXPECT_FALSE(Drop(MakeFiles({"p"}), XA_XdndActionCopy, dir + "/missing"));
    EXPECT_NE(log.find("Wrong xdnd target dir"), std::string::npos) << log;
    // Garbage and a missing file: reported, the good piece still arrives.
    const std::string list = "file:///nonexistent%00x\n\x01\x02garbage\n" + MakeFiles({"good"});
    EXPECT_TRUE(Drop(list, XA_XdndActionCopy, dst));
    EXPECT_NE(log.find("isn't available!"), std::string::npos) << log;
    EXPECT_NE(log.find("Can't drop"), std::string::npos) << log;
    EXPECT_EQ(Read(dst + "/good"), "data of good");
    // Into its own folder: only the check, which finds it.
    EXPECT_TRUE(Drop(FileUri(dst + "/good"), XA_XdndActionMove, dst)) << log;
    EXPECT_EQ(Read(dst + "/good"), "data of good");
    // Nothing but line breaks: nothing done.
    EXPECT_FALSE(Drop("\r\n\n", XA_XdndActionCopy, dst));
}

// Seeded random lists of the pieces that break paths: neither the
// destination nor its parent goes into it, it keeps its mode, and the
// sanitizers see nothing.
TEST_F(DropFiles, RandomListsLeaveTheDestinationWhole) {
    Write(src + "/f", "f");
    ASSERT_EQ(chmod(dst.c_str(), 0700), 0);
    const std::vector<std::string> parts = {"/",    ".",     "..",      "%",
                                            "%00",  "%2e",   "%2F",     "%zz",
                                            "f",    "file:", "file://", std::string(1, '\0'),
                                            "\xff", src,     dst,       dir};
    unsigned seed = 20261227;
    int done = 0;
    for (int round = 0; round < 200; ++round) {
        std::string list;
        for (int piece = 0; piece < 4; ++piece) {
            const int n = static_cast<int>(rand_r(&seed) % 6) + 1;
            for (int i = 0; i < n; ++i) list += parts[rand_r(&seed) % parts.size()];
            list += "\r\n";
        }
        if (Drop(list, rand_r(&seed) % 2 ? XA_XdndActionCopy : XA_XdndActionLink, dst)) ++done;
    }
    EXPECT_GT(done, 20) << "the lists should name real files now and then";
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Neither the destination nor its parent went into it.
    const std::string parent = dir.substr(dir.rfind('/'));
    for (const std::string& inside : {dst + "/dst", dst + parent}) {
        EXPECT_NE(lstat(inside.c_str(), &st), 0) << inside;
    }
}

TEST_F(DropFiles, AnEntryWithAFileListGetsEachFileAsOneArgument) {
    const std::string out = dir + "/args";
    const std::string recorder = dir + "/record";
    Write(recorder,
          "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.tmp\"\n"
          "mv \"$0.tmp\" \"$0.out\"\n");
    chmod(recorder.c_str(), 0700);
    const std::string entry = dir + "/rec.desktop";
    Write(entry, "[Desktop Entry]\nType=Application\nName=R\nExec=" + recorder + " %F\n");
    MenuItem item;
    InitMenuItem(&item);
    std::string exec = recorder + " %F";
    item.exec = exec.data();
    item.desktopFile = const_cast<char*>(entry.c_str());
    item.flags = MI_STATIC;
    const std::vector<std::string> names = {"a b", "it's", "semi;colon", "$(x)"};
    EXPECT_TRUE(Drop(MakeFiles(names) + FileUri(entry), XA_XdndActionCopy, dst, &item));
    ASSERT_TRUE(WaitFor([&] { return Exists(recorder + ".out"); })) << log;
    // The list holds the files in the reverse order of the drop.
    std::string expected;
    for (auto n = names.rbegin(); n != names.rend(); ++n) expected += src + "/" + *n + '\0';
    EXPECT_EQ(Read(recorder + ".out"), expected);
    // The launch's bookkeeping goes with the child.
    EXPECT_TRUE(WaitFor([] {
        ReapFinishedChildren();
        siginfo_t info{};
        return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
    }));
    PurgeLaunchRecords(0);
}

TEST_F(DropFiles, ThePendingDropIsFreedAndCancelChangesNothing) {
    gDndMenu = new DndMenu();
    const std::string list = MakeFiles({"pending"});
    MenuItem record;
    InitMenuItem(&record);
    gDndMenu->SetDrop(list, XA_XdndActionCopy, 0, dst.c_str(), &record, 1);
    // A second drop replaces the first (the sanitizer sees no leak).
    gDndMenu->SetDrop(list + list, XA_XdndActionCopy, 0, dst.c_str(), &record, 1);
    gDndMenu->ExecFunction(183, -1);
    EXPECT_FALSE(gDndMenu->HasDrop());
    EXPECT_FALSE(Exists(dst + "/pending"));
    // The record goes: the drop onto it goes too.
    gDndMenu->SetDrop(list, XA_XdndActionCopy, 0, dst.c_str(), &record, 1);
    gDndMenu->ForgetRecord(&record);
    EXPECT_FALSE(gDndMenu->HasDrop());
    // Copy: the pending drop runs, and is gone afterwards.
    gDndMenu->SetDrop(list, XA_XdndActionCopy, 0, dst.c_str(), nullptr, 1);
    CaptureLog([&] {
        gDndMenu->ExecFunction(180, -1);
        EndDrops();
    });
    EXPECT_EQ(Read(dst + "/pending"), "data of pending");
    EXPECT_FALSE(gDndMenu->HasDrop());
}

}  // namespace
