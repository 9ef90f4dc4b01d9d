// Session facts of the platform layer: the display number of a display
// name, the machine's IPv4 addresses, the display manager's sessions, and
// whether a program listens on a Unix socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "harness/process.h"
#include "zorcore.h"

namespace {

// Sets DISPLAY for the scope (null unsets) and puts the old value back.
class ScopedDisplay {
public:
    explicit ScopedDisplay(const char* value) {
        const char* old = std::getenv("DISPLAY");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
    }
    ~ScopedDisplay() {
        if (had_)
            setenv("DISPLAY", old_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(GetDisplayNumberByName, NumberAfterTheLastColon) {
    ScopedDisplay env(":5.0");
    struct {
        const char* name;
        int number;
    } cases[] = {
        {":0", 0},
        {":12.0", 12},
        {"host:3", 3},
        {"unix:7.1", 7},
        {"localhost:10.0", 10},
        {"host.example.org:0", 0},
        {"/tmp/.X11-unix/X0:4", 4},
        // No number after the colon, or no colon at all.
        {":x", -1},
        {":", -1},
        {":.0", -1},
        {":-1", -1},
        {"host", -1},
        // More than a display number can be: never a wrapped-around value.
        {":99999999999", -1},
        {":2147483648", -1},
        {":2147483647", 2147483647},
        // An empty or missing name falls back to DISPLAY.
        {"", 5},
        {nullptr, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(GetDisplayNumberByName(c.name, nullptr), c.number);
    }
}

TEST(GetDisplayNumberByName, NoNameAndNoDisplayIsNone) {
    for (const char* display : {static_cast<const char*>(nullptr), "", "nohost"}) {
        SCOPED_TRACE(display ? display : "(unset)");
        ScopedDisplay env(display);
        EXPECT_EQ(GetDisplayNumberByName(nullptr, nullptr), -1);
        EXPECT_EQ(GetDisplayNumberByName("", nullptr), -1);
    }
}

// The server of a display is the process its lock file names: a nested
// server started with -displayfd has no ":n" on its command line.
TEST(isSessionNested, TheServerNamedInTheLockFile) {
    unsetenv("ZOR_NESTED_SESSION");
    harness::TempDir dir;
    // A display number no server holds; each case its own (the answer is
    // kept per display).
    int n = 900;
    for (const char* name : {"Xephyr", "Xvfb"}) {
        const std::string program = dir / name;
        ASSERT_EQ(symlink("/bin/sleep", program.c_str()), 0);
        const pid_t server = harness::Spawn({program, "30"}, {}, "", "");
        ASSERT_GT(server, 0);
        // The server is known by its program's name once it has started it.
        ASSERT_TRUE(harness::WaitUntil([&] {
            return harness::ReadFile("/proc/" + std::to_string(server) + "/comm") ==
                   std::string(name) + "\n";
        }));
        auto Lock = [&] { return "/tmp/.X" + std::to_string(n) + "-lock"; };
        while (access(Lock().c_str(), F_OK) == 0 ||
               access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0)
            ++n;
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(server));
        ASSERT_TRUE(harness::WriteFile(Lock(), text));
        SCOPED_TRACE(name);
        EXPECT_EQ(isSessionNested((":" + std::to_string(n)).c_str(), nullptr),
                  std::string(name) == "Xephyr");
        unlink(Lock().c_str());
        kill(server, SIGKILL);
        harness::WaitExit(server, std::chrono::seconds(5));
        ++n;
    }
}

// Every address is a distinct dotted IPv4 text; the count answered is the
// number appended; loopback addresses come only when all are asked for.
TEST(GetIPAddrList, DistinctIpv4AddressesCountedAsAppended) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all" : "without loopback");
        List<char> list;
        list.InsertTail(ZorStrDup("earlier entry"));
        int n = GetIPAddrList(&list, all);
        EXPECT_GE(n, 0);
        EXPECT_EQ(list.count, n + 1);
        ASSERT_NE(list.head, nullptr);
        EXPECT_STREQ(list.head->item, "earlier entry");
        std::set<std::string> seen;
        bool loopback = false;
        for (ListNode<char>* node = list.head->next; node; node = node->next) {
            in_addr a{};
            EXPECT_EQ(inet_pton(AF_INET, node->item, &a), 1) << node->item;
            EXPECT_TRUE(seen.insert(node->item).second) << "twice: " << node->item;
            if ((ntohl(a.s_addr) >> 24) == 127) loopback = true;
        }
        if (!all) {
            EXPECT_FALSE(loopback);
        }
        FreeStringList(&list);
    }
    // With all, the list holds at least the addresses without loopback.
    List<char> some, every;
    int without = GetIPAddrList(&some, false);
    int with = GetIPAddrList(&every, true);
    EXPECT_GE(with, without);
    for (ListNode<char>* node = some.head; node; node = node->next)
        EXPECT_NE(ListFindString(&every, node->item, false), nullptr) << node->item;
    FreeStringList(&some);
    FreeStringList(&every);
    EXPECT_EQ(GetIPAddrList(nullptr, true), 0);
}

// No display manager is known to this platform: no sessions, the list
// untouched, and a command to it fails.
TEST(GetDMSessionsList, WithoutDisplayManagerAppendsNothing) {
    List<char> list;
    list.InsertTail(ZorStrDup("kept"));
    EXPECT_EQ(GetDMSessionsList(&list), 0);
    EXPECT_EQ(list.count, 1);
    EXPECT_STREQ(list.head->item, "kept");
    EXPECT_EQ(GetDMSessionsList(nullptr), 0);
    FreeStringList(&list);
    EXPECT_FALSE(SendCommandToDM(nullptr, "reserve"));
    EXPECT_FALSE(SendCommandToDM(nullptr, "reserve"));
}

TEST(IsPathBusy, OnlyASocketSomeoneListensOn) {
    harness::TempDir tmp;
    auto bound = [&](const std::string& path, bool listening) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
        if (listening) {
            EXPECT_EQ(listen(fd, 1), 0);
        }
        return fd;
    };
    std::string listening = tmp / "listening";
    std::string unlistened = tmp / "bound";
    std::string closed = tmp / "closed";
    std::string file = tmp / "file";
    int a = bound(listening, true);
    int b = bound(unlistened, false);
    close(bound(closed, true));
    ASSERT_TRUE(harness::WriteFile(file, "data"));

    struct {
        std::string path;
        bool busy;
    } cases[] = {
        {listening, true},   {unlistened, false},
        {closed, false},  // the socket file outlived its listener
        {file, false},       {tmp / "missing", false},
        {tmp.path(), false}, {"/" + std::string(200, 'x'), false},  // longer than a socket address
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isPathBusy(c.path.c_str()), c.busy);
    }
    EXPECT_FALSE(isPathBusy(nullptr));
    close(a);
    close(b);
    EXPECT_FALSE(isPathBusy(listening.c_str()));
}

}  // namespace
