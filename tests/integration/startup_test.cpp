// Start-up of the real dar-od: the options that end it at once, the display
// name, the claim of the root window and the session marker.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/dialog_probe.h"
#include "harness/fifo.h"
// after gtest: Xlib defines macros such as None and Bool
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "harness/private_run.h"
#include "harness/xclient.h"

using namespace harness;

namespace {

// Runs the real dar-od binary and judges it from outside: by exit code, output, log, properties on
// the X root and files left on disk. The plain tests run it to its end against an environment
// taken from a TestTree. The SessionMarkerTest fixture adds an Xvfb server and a directory that
// serves the sessions as shared memory, and works out there the path of the semaphore a session
// should hold. Its tests start a session, wait until the root is redirected or a question shows,
// look at marker and semaphore, and then end the session and look again. Two concurrent sessions
// run on separate servers and meet only through that directory and a common label.
struct OptionCase {
    std::vector<std::string> args;
    std::vector<std::string> outHas;
    std::string outLacks;
};

// No X server is started for these runs, so the options have to be dealt with before a display is
// needed. Bad options end with 0 too, and the usage text is expected on standard output.
TEST(StartupOptions, InformationalAndBadOptionsExitZero) {
    TestTree tree;
    Env env = tree.env(":none-used");
    // Each row gives the arguments, the texts the output must have and one it must lack. For
    // example, --bogus must be named as invalid and followed by the usage, while -x must give the
    // usage without that message.
    const std::vector<OptionCase> cases = {
        {{"--help"}, {"Usage:\n", "Long-style options:\n", "  --display display_name  "}, ""},
        {{"--version"}, {"dar-od "}, "Usage:"},
        {{"--buildopt"},
         {"Config:\n", "  dar-od base: " + tree.system() + "\n",
          "  options: [IMLIB2] [SHAPE] [XSMP] [ALSA] [SS] [SSEXT] [RMTCMD]\n"},
         "Usage:"},
        {{"--bogus"}, {"invalid option: --bogus\n", "Usage:\n"}, ""},
        {{"-x"}, {"Usage:\n"}, "invalid option"},
        {{"-d"}, {"Usage:\n"}, ""},
        {{"-q", "--rcfile"}, {"Usage:\n"}, ""},
        {{"--exec"}, {"Usage:\n"}, ""},
    };
    for (const auto& c : cases) {
        // The first argument of a row also labels its failure messages, so a row needs at least
        // one.
        std::vector<std::string> argv = {DAROD_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = harness::Run(argv, env);
        EXPECT_EQ(r.code, 0) << c.args[0] << "\n" << r.err;
        for (const auto& text : c.outHas)
            EXPECT_NE(r.out.find(text), std::string::npos) << c.args[0] << ": " << r.out;
        // Searching for an empty string finds it at position 0, never npos, so without this guard
        // a row with nothing to exclude would fail.
        if (!c.outLacks.empty()) {
            EXPECT_EQ(r.out.find(c.outLacks), std::string::npos) << c.args[0] << ": " << r.out;
        }
        // A sanitizer report fails the row even if the exit code and the output are as expected.
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    }
}

TEST(StartupDisplay, FakeDisplayNameEndsWithZero) {
    TestTree tree;
    // The environment names :0 and the option names :none; the message quoting :none shows that
    // the option wins.
    RunResult byOption = harness::Run({DAROD_BINARY, "--display", ":none"}, tree.env(":0"));
    EXPECT_EQ(byOption.code, 0);
    EXPECT_NE(byOption.err.find("dar-od: Fake display name :none, exit\n"), std::string::npos)
        << byOption.err;
    // Without the option the name comes from the environment and must lead to the same end.
    RunResult byEnv = harness::Run({DAROD_BINARY}, tree.env(":none"));
    EXPECT_EQ(byEnv.code, 0);
    EXPECT_NE(byEnv.err.find("Fake display name :none, exit"), std::string::npos) << byEnv.err;
}

TEST(StartupDisplay, NoDisplayMeansZeroAndAClosedDisplayEndsWithOne) {
    if (!PrivateNamespacesAvailable()) GTEST_SKIP() << "no private namespaces here";
    TestTree tree;
    mkdir((tree.root() + "/shm").c_str(), 01777);
    // No X server can be reached from inside: neither :0 nor any other.
    IsolatedDarOd noDisplay(tree, "", tree.root() + "/shm", true);
    // An empty DISPLAY counts as unset: the log must first announce the fallback to :0 and then
    // the failure to open it. Unlike the fake name above, a display that can't be opened ends with
    // 1.
    ASSERT_TRUE(noDisplay.Start({}, {{"DISPLAY", ""}}));
    EXPECT_EQ(noDisplay.WaitExit(), 1) << noDisplay.Log();
    EXPECT_NE(noDisplay.Log().find("dar-od: No $DISPLAY set, :0 will be used.\n"),
              std::string::npos)
        << noDisplay.Log();
    EXPECT_NE(noDisplay.Log().find("Can't open display :0"), std::string::npos) << noDisplay.Log();

    // The first instance has already ended in WaitExit, so the shared memory directory can be used
    // again.
    IsolatedDarOd closed(tree, ":37", tree.root() + "/shm", true);
    ASSERT_TRUE(closed.Start({"-d", ":37"}));
    EXPECT_EQ(closed.WaitExit(), 1) << closed.Log();
    EXPECT_NE(closed.Log().find("Can't open display :37"), std::string::npos) << closed.Log();
    EXPECT_EQ(closed.Problems(), "");
}

// The session marker needs a display and a private /dev/shm per test.
class SessionMarkerTest : public ::testing::Test {
protected:
    // A second session of the same user on a server of its own, once its
    // question shows; prepare readies its tree before it starts.
    struct Second {
        // Members are destroyed in reverse order: the client and the session go before the tree
        // and the server they use.
        Xvfb server;
        TestTree tree;
        std::unique_ptr<IsolatedDarOd> wm;
        std::unique_ptr<XClient> client;
    };
    void StartSecond(Second* s, const std::function<void(TestTree&)>& prepare = {}) {
        ASSERT_TRUE(s->server.ok());
        if (prepare) prepare(s->tree);
        s->wm = std::make_unique<IsolatedDarOd>(s->tree, s->server.display(), shm);
        // Both sessions must run with the same label, because it is part of the semaphore's name;
        // with different labels they would not collide and no question would come up.
        ASSERT_TRUE(s->wm->Start({}, {{"ZOR_MAC_LABEL", label}}));
        s->client = std::make_unique<XClient>(s->server.display());
        ASSERT_TRUE(s->client->ok());
        ASSERT_NE(WaitDialog(s->client->dpy(), "Confirm").body, 0u) << s->wm->Log();
    }
    // The first session, on the fixture's server, once it holds the root.
    void StartFirst(IsolatedDarOd& first) {
        ASSERT_TRUE(first.Start());
        // Only one client at a time can select redirection on a root window, so seeing it there
        // while the process lives means the session has claimed the screen.
        ASSERT_TRUE(WaitUntil([&] { return first.Alive() && RootIsRedirected(xvfb->display()); }))
            << first.Log();
    }
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the tests may rely on the
        // members made below.
        if (!PrivateNamespacesAvailable()) GTEST_SKIP() << "no private namespaces here";
        xvfb = std::make_unique<Xvfb>();
        ASSERT_TRUE(xvfb->ok());
        tree = std::make_unique<TestTree>();
        shm = tree->root() + "/shm";
        mkdir(shm.c_str(), 01777);
        label = tree->env("")["ZOR_MAC_LABEL"];
        if (label.empty()) label = "none";
        // A POSIX semaphore named /user_1000_label_none appears on Linux as the file
        // sem.user_1000_label_none in /dev/shm. The tests look for that file in the directory
        // standing in for it.
        semaphore = shm + "/sem.user_" + std::to_string(getuid()) + "_label_" + label;
    }
    bool SemaphoreExists() const { return access(semaphore.c_str(), F_OK) == 0; }
    // The ZOR_SESSION property of the root: its type name and text.
    static bool ReadMarker(XClient& x, std::string* type, std::string* text) {
        Atom actual = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads at most 64 units of 32 bits, 256 bytes, and does not delete the property. Any type
        // is accepted so that the caller can check it. A missing property still returns Success,
        // with the type None, hence the second condition.
        if (XGetWindowProperty(x.dpy(), x.root(), x.atom("ZOR_SESSION"), 0, 64, False,
                               AnyPropertyType, &actual, &format, &n, &after, &data) != Success ||
            actual == None) {
            if (data) XFree(data);
            return false;
        }
        char* name = XGetAtomName(x.dpy(), actual);
        *type = name ? name : "";
        if (name) XFree(name);
        // For a property of 8-bit items n is the length in bytes, 3 for "zor". On a false return
        // both output strings keep their old contents.
        text->assign(reinterpret_cast<char*>(data), n);
        XFree(data);
        return true;
    }
    // Searches the folder and its subfolders. A folder that can't be opened counts as having no
    // FIFO.
    static bool HasFifo(const std::string& dir) {
        DIR* d = opendir(dir.c_str());
        if (!d) return false;
        bool found = false;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            // Following these two entries would make the recursion endless.
            if (name == "." || name == "..") continue;
            struct stat st;
            std::string path = dir + "/" + name;
            // lstat does not follow symbolic links, so a link to a folder is not entered and can't
            // lead the search in a circle or out of the tree.
            if (lstat(path.c_str(), &st) != 0) continue;
            if (S_ISFIFO(st.st_mode) || (S_ISDIR(st.st_mode) && HasFifo(path))) found = true;
        }
        closedir(d);
        return found;
    }
    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<TestTree> tree;
    std::string shm, semaphore, label;
};

TEST_F(SessionMarkerTest, PresentWhileRunningAndGoneAfterAnOrderlyEnd) {
    IsolatedDarOd wm(*tree, xvfb->display(), shm);
    ASSERT_TRUE(wm.Start());
    // This connection stays open past the end of dar-od. An X server may reset when its last
    // client leaves, which would clear the root's properties by itself; with x connected, a
    // missing marker shows that dar-od removed it.
    XClient x(xvfb->display());
    ASSERT_TRUE(x.ok());
    std::string type, text;
    ASSERT_TRUE(WaitUntil([&] { return ReadMarker(x, &type, &text); })) << wm.Log();
    EXPECT_EQ(type, "STRING");
    EXPECT_EQ(text, "zor");
    // The semaphore follows the property; both are in place before the root
    // is claimed.
    ASSERT_TRUE(WaitUntil([&] { return wm.Alive() && RootIsRedirected(xvfb->display()); }))
        << wm.Log();
    EXPECT_TRUE(SemaphoreExists()) << semaphore;
    EXPECT_EQ(wm.Stop(), 0) << wm.Log();
    EXPECT_FALSE(ReadMarker(x, &type, &text));
    EXPECT_FALSE(SemaphoreExists());
    EXPECT_EQ(wm.Problems(), "") << wm.Log();
}

TEST_F(SessionMarkerTest, SecondWindowManagerEndsWithOneAndLeavesNothingBehind) {
    XClient other(xvfb->display());
    ASSERT_TRUE(other.ok());
    // The test plays the part of a running window manager by taking the redirection first. The
    // sync makes sure the server has processed the request before dar-od tries the same.
    XSelectInput(other.dpy(), other.root(), SubstructureRedirectMask);
    other.Sync();
    ASSERT_TRUE(RootIsRedirected(xvfb->display()));

    IsolatedDarOd wm(*tree, xvfb->display(), shm);
    ASSERT_TRUE(wm.Start());
    EXPECT_EQ(wm.WaitExit(), 1) << wm.Log();
    std::string type, text;
    XClient x(xvfb->display());
    // Marker and semaphore are set before the root is claimed, so a refused claim has to take both
    // back.
    EXPECT_FALSE(ReadMarker(x, &type, &text)) << text;
    EXPECT_FALSE(SemaphoreExists());
    EXPECT_FALSE(HasFifo(tree->run()));
    // The FIFO's path for this display is checked by itself, besides the search through the run
    // folder.
    EXPECT_NE(access(harness::FifoPath(xvfb->display()).c_str(), F_OK), 0) << "FIFO left behind";
    EXPECT_EQ(wm.Problems(), "") << wm.Log();
}

TEST_F(SessionMarkerTest, ConcurrentSessionIsAskedAndTheFirstKeepsItsSemaphore) {
    IsolatedDarOd first(*tree, xvfb->display(), shm);
    StartFirst(first);
    ASSERT_TRUE(SemaphoreExists());

    Xvfb otherServer;
    ASSERT_TRUE(otherServer.ok());
    TestTree otherTree;
    IsolatedDarOd second(otherTree, otherServer.display(), shm);
    // The same user in a session of the same label.
    ASSERT_TRUE(second.Start({}, {{"ZOR_MAC_LABEL", label}}));
    XClient otherClient(otherServer.display());
    ASSERT_TRUE(otherClient.ok());
    DialogWindows question = WaitDialog(otherClient.dpy(), "Confirm");
    ASSERT_NE(question.body, 0u) << second.Log();
    EXPECT_NE(second.Log().find("Can't create exclusive semaphore /user_"), std::string::npos);
    // Yes goes on.
    ASSERT_TRUE(SendKeys(otherServer.display(), {"Return"}));
    EXPECT_TRUE(WaitUntil([&] {
        return second.Alive() && RootIsRedirected(otherServer.display());
    })) << second.Log();
    // The second session went on without owning the semaphore, so its orderly end must leave the
    // file; only the end of the first session, below, removes it.
    EXPECT_EQ(second.Stop(), 0) << second.Log();
    EXPECT_TRUE(SemaphoreExists()) << "the second session removed the first one's semaphore";
    EXPECT_TRUE(first.Alive());
    EXPECT_EQ(first.Stop(), 0) << first.Log();
    EXPECT_FALSE(SemaphoreExists());
    EXPECT_EQ(first.Problems(), "") << first.Log();
    EXPECT_EQ(second.Problems(), "") << second.Log();
}

// Files made in the desktop folder while the question is open get their
// icons once it is answered.
TEST_F(SessionMarkerTest, FilesMadeWhileTheQuestionIsOpenGetTheirIcons) {
    IsolatedDarOd first(*tree, xvfb->display(), shm);
    StartFirst(first);
    Second second;
    const std::string desktop = second.tree.home() + "/Desktop";
    // The folder has to exist before the session starts; the file is added only after StartSecond
    // has seen the question.
    StartSecond(&second, [&](TestTree&) { mkdir(desktop.c_str(), 0700); });
    ASSERT_TRUE(harness::WriteFile(desktop + "/made meanwhile.txt", "text\n"));
    ASSERT_TRUE(SendKeys(second.server.display(), {"Return"}));
    // The icon's input window carries the file's name.
    Display* dpy = second.client->dpy();
    // Looks through the root's direct children for a viewable InputOnly window with the file's
    // name. A failed query counts as not shown yet, and WaitUntil tries again.
    auto iconShown = [&] {
        Window r, parent, *kids = nullptr;
        unsigned n = 0;
        bool found = false;
        if (!XQueryTree(dpy, DefaultRootWindow(dpy), &r, &parent, &kids, &n)) return false;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            char* name = nullptr;
            if (XGetWindowAttributes(dpy, kids[i], &a) && a.c_class == InputOnly &&
                a.map_state == IsViewable && XFetchName(dpy, kids[i], &name) && name) {
                // The loop goes on after a match so that each fetched name and the list of
                // children are freed.
                found = found || std::string(name) == "made meanwhile.txt";
                XFree(name);
            }
        }
        if (kids) XFree(kids);
        return found;
    };
    EXPECT_TRUE(WaitUntil(iconShown, std::chrono::seconds(5))) << second.wm->Log();
    EXPECT_EQ(second.wm->Stop(), 0) << second.wm->Log();
    EXPECT_EQ(first.Stop(), 0) << first.Log();
    EXPECT_EQ(second.wm->Problems(), "") << second.wm->Log();
}

// Escape (or No) ends the second session with code 11 and leaves the first
// one's semaphore; the countdown keeps going meanwhile.
TEST_F(SessionMarkerTest, ConcurrentSessionRefusedEndsWithEleven) {
    IsolatedDarOd first(*tree, xvfb->display(), shm);
    StartFirst(first);
    Second second;
    StartSecond(&second);
    // StartSecond was content with "Confirm"; the longer text with the comma is waited for here as
    // the sign that the countdown has reached the title.
    EXPECT_NE(WaitDialog(second.client->dpy(), "Confirm, ").body, 0u) << "no countdown";
    ASSERT_TRUE(SendKeys(second.server.display(), {"Escape"}));
    // Code 11 tells a refused question apart from the 1 of a lost root window or a closed display.
    EXPECT_EQ(second.wm->WaitExit(), 11) << second.wm->Log();
    EXPECT_TRUE(SemaphoreExists());
    EXPECT_EQ(first.Stop(), 0) << first.Log();
    EXPECT_EQ(second.wm->Problems(), "") << second.wm->Log();
}

TEST_F(SessionMarkerTest, SomeoneElsesSemaphoreIsNoConcurrentSession) {
    // A semaphore of our name that another user made is not our session.
    ASSERT_TRUE(WriteFile(semaphore, std::string(32, '\0')));
    // Giving a file to another user needs privileges; where they are lacking, the test fails here,
    // before dar-od is started.
    ASSERT_EQ(chown(semaphore.c_str(), getuid() + 4242, getgid()), 0);
    IsolatedDarOd wm(*tree, xvfb->display(), shm);
    ASSERT_TRUE(wm.Start());
    ASSERT_TRUE(WaitUntil([&] { return wm.Alive() && RootIsRedirected(xvfb->display()); }))
        << wm.Log();
    // The log is read only once the start has come this far; checked earlier, the absence of the
    // concurrent session message would prove little.
    ASSERT_TRUE(wm.WaitForLog("upower:")) << wm.Log();
    EXPECT_NE(wm.Log().find("belongs to someone else"), std::string::npos) << wm.Log();
    EXPECT_EQ(wm.Log().find("The same user concurrent session!"), std::string::npos) << wm.Log();
    EXPECT_EQ(wm.Stop(), 0) << wm.Log();
    // Not ours to remove.
    EXPECT_TRUE(SemaphoreExists());
    EXPECT_EQ(wm.Problems(), "") << wm.Log();
}

}  // namespace
