// The selection server, the property reader and the conversion against a
// private X server, with xclip, xsel and a plain Xlib client as peers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/globals.h"
#include "harness/process.h"
#include "harness/xclient.h"
#include "harness/xvfb.h"
#include "shell/drop_uris.h"
#include "shell/selections.h"
#include "wm/atoms.h"
#include "wm/ewmh_root.h"
#include "wm/property_reader.h"

namespace {

using namespace std::chrono_literals;

// Runs f once and returns what it wrote to stderr. GoogleTest allows one capture at a time, so f
// must not capture stderr itself.
std::string CaptureLog(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// Milliseconds of the steady clock, which setting the system time does not move. Only differences
// between two calls mean anything.
long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The test process is itself the selection owner, through gDisplay, and the peers are command line
// tools or client. No event loop runs in the background: a peer's request waits until Serve,
// Dispatch or the test takes it from the queue and passes it to SelectionRequestProc.
class Selections : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb = std::make_unique<harness::Xvfb>();
        ASSERT_TRUE(xvfb->ok());
        gDisplay = XOpenDisplay(xvfb->display().c_str());
        ASSERT_NE(gDisplay, nullptr);
        gScreen = DefaultScreen(gDisplay);
        gRoot = DefaultRootWindow(gDisplay);
        ASSERT_TRUE(InternAtoms());
        XSelectInput(gDisplay, gRoot, PropertyChangeMask);
        client = std::make_unique<harness::XClient>(xvfb->display());
        ASSERT_TRUE(client->ok());
        env = {{"DISPLAY", xvfb->display()}, {"ASAN_OPTIONS", ""}};
        // The names contain a space, a percent sign and a line feed, which a URI must escape; a
        // bare line feed would split the list.
        uri = FileUri("/tmp/a b/100%.txt") + "\r\n" + FileUri("/tmp/line\nfeed") + "\r\n";
    }
    void TearDown() override {
        // The offer is withdrawn while gDisplay is still open. The paste data is a global array,
        // and setting it to null keeps a later test from deleting it twice.
        ClearCutCopy();
        delete[] gPasteData;
        gPasteData = nullptr;
        client.reset();
        XCloseDisplay(gDisplay);
        gDisplay = nullptr;
        xvfb.reset();
    }
    // Runs a tool while the requests reaching us are served.
    harness::RunResult Serve(const std::vector<std::string>& argv) {
        const std::string out = tmp / "out", err = tmp / "err";
        // The tool blocks until this process answers it, so simply waiting for its exit would hold
        // up both sides.
        pid_t pid = harness::Spawn(argv, env, out, err);
        harness::RunResult r;
        // A tool that has not finished after 10 seconds is killed below, and its code stays -1.
        const long end = NowMs() + 10000;
        while (NowMs() < end) {
            while (XPending(gDisplay)) Dispatch();
            int status = 0;
            // WNOHANG keeps the loop turning, so that requests are served while the tool runs.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            usleep(5000);
        }
        if (r.code == -1) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        r.out = harness::ReadFile(out);
        r.err = harness::ReadFile(err);
        return r;
    }
    // The next SelectionRequest (other events are dropped).
    XEvent NextSelectionRequest() {
        // XNextEvent blocks without a time limit, so the client must have synced its
        // XConvertSelection before this is called.
        XEvent e{};
        do XNextEvent(gDisplay, &e);
        while (e.type != SelectionRequest);
        return e;
    }
    void Dispatch() {
        XEvent e;
        XNextEvent(gDisplay, &e);
        if (e.type == SelectionRequest) SelectionRequestProc(&e.xselectionrequest);
        if (e.type == SelectionClear) HandleSelectionClear(&e.xselectionclear);
    }
    std::unique_ptr<harness::Xvfb> xvfb;
    std::unique_ptr<harness::XClient> client;
    harness::Env env;
    harness::TempDir tmp;
    std::string uri;
};

TEST_F(Selections, ThePropertyReaderTakesWholePiecesAndRefusesHugeOnes) {
    Window w = client->CreateWindow(0, 0, 10, 10);
    // The negative item shows that the sign survives the way through the 32-bit property.
    long items[3] = {1, -2, 0x7fffffff};
    XChangeProperty(client->dpy(), w, client->atom("THREE"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(items), 3);
    std::string hundred(100, 'h');
    XChangeProperty(client->dpy(), w, client->atom("HUNDRED"), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hundred.data()), 100);
    // 64 MiB and one byte more, set in pieces.
    std::string piece(8 << 20, 'x');
    // The length of one X request is limited, so the value is built up: the first piece replaces
    // the property and the others are appended.
    for (int i = 0; i < 8; ++i)
        XChangeProperty(client->dpy(), w, client->atom("HUGE"), XA_STRING, 8,
                        i ? PropModeAppend : PropModeReplace,
                        reinterpret_cast<const unsigned char*>(piece.data()), 8 << 20);
    XChangeProperty(client->dpy(), w, client->atom("HUGE"), XA_STRING, 8, PropModeAppend,
                    reinterpret_cast<const unsigned char*>("!"), 1);
    client->Sync();
    int format = 0;
    unsigned long length = 0;
    Atom type = None;
    unsigned char* data = nullptr;
    ASSERT_TRUE(ReadWindowProperty(w, XInternAtom(gDisplay, "THREE", False), false, &format,
                                   &length, &type, &data, false));
    // The length counts bytes of the array in memory, where each 32-bit item takes a whole long:
    // 24 bytes for three items where long has 8.
    EXPECT_EQ(length, 3 * sizeof(long));
    EXPECT_EQ(reinterpret_cast<long*>(data)[1], -2);
    XFree(data);
    ASSERT_TRUE(ReadWindowProperty(w, XInternAtom(gDisplay, "HUNDRED", False), true, &format,
                                   &length, &type, &data, true));
    EXPECT_EQ(length, 100u);
    // The string is built without a length, so this also needs a zero byte after the 100
    // characters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), hundred);
    XFree(data);
    EXPECT_FALSE(client->GetString(w, "HUNDRED")) << "deleted after reading";
    std::string log = CaptureLog([&] {
        EXPECT_FALSE(ReadWindowProperty(w, XInternAtom(gDisplay, "HUGE", False), false, &format,
                                        &length, &type, &data, true));
    });
    // 8 pieces of 8388608 bytes are 67108864, and the last byte makes it 67108865.
    EXPECT_NE(log.find("67108865 bytes"), std::string::npos) << log;
}

TEST_F(Selections, TheOwnCopyIsServedToOtherPrograms) {
    OfferCutCopy(uri.c_str(), XA_XdndActionCopy);
    XSync(gDisplay, False);
    // The sentinel names the new owner and the one before.
    auto sentinel = client->GetWindows(client->root(), "_QT_CLIPBOARD_SENTINEL");
    ASSERT_TRUE(sentinel);
    ASSERT_EQ(sentinel->size(), 2u);
    EXPECT_EQ((*sentinel)[0], gRoot);
    // Nobody owned the clipboard on this fresh server, so the earlier owner is 0.
    EXPECT_EQ((*sentinel)[1], 0u);
    harness::RunResult r = Serve({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_EQ(r.out, "x-special/gnome-copied-files\ntext/uri-list\ntext/uri-copy-list\n") << r.err;
    r = Serve({"xclip", "-o", "-selection", "clipboard", "-t", "text/uri-list"});
    // The zero byte that ends the list is sent as part of the data.
    EXPECT_EQ(r.out, uri + std::string(1, '\0'));
    r = Serve({"xclip", "-o", "-selection", "clipboard", "-t", "x-special/gnome-copied-files"});
    EXPECT_EQ(r.out, "copy\n" + uri + std::string(1, '\0'));
    // Text is not offered.
    r = Serve({"xsel", "-b", "-o"});
    EXPECT_EQ(r.out, "");
    // A cut: the list targets tell it.
    OfferCutCopy(uri.c_str(), XA_XdndActionMove);
    r = Serve({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_EQ(r.out, "x-special/gnome-copied-files\ntext/uri-list\ntext/uri-move-list\n");
    r = Serve({"xclip", "-o", "-selection", "clipboard", "-t", "x-special/gnome-copied-files"});
    // rfind with position 0 can match at the start only, so this tests the prefix.
    EXPECT_EQ(r.out.rfind("cut\n", 0), 0u) << r.out;
    // Another owner takes CLIPBOARD: our offer goes.
    pid_t owner = harness::Spawn({"xclip", "-i", "-selection", "clipboard"}, env, "", "", "x");
    // Losing the selection is reported by a SelectionClear event, so the queue has to be
    // dispatched inside the wait; HandleSelectionClear then drops the offer.
    EXPECT_TRUE(harness::WaitUntil([&] {
        while (XPending(gDisplay)) Dispatch();
        return gCutCopyUri == nullptr;
    }));
    kill(owner, SIGTERM);
    harness::WaitExit(owner, 5s);
}

TEST_F(Selections, ListTargetsAreTypedAndARequestorThatNeverReadsWaitsTwoSeconds) {
    OfferCutCopy(uri.c_str(), XA_XdndActionCopy);
    Display* c = client->dpy();
    Window w = client->CreateWindow(0, 0, 10, 10);
    struct Case {
        const char* target;
        const char* type;
    } cases[] = {{"text/uri-list", "text/uri-list"}, {"text/uri-copy-list", "text/uri-copy-list"}};
    for (const Case& k : cases) {
        XConvertSelection(c, client->atom("CLIPBOARD"), client->atom(k.target), client->atom("P"),
                          w, CurrentTime);
        client->Sync();
        XEvent e = NextSelectionRequest();
        ASSERT_EQ(e.type, SelectionRequest);
        const long start = NowMs();
        // Client lives in this same thread, so it cannot read the property while this call runs.
        // The call therefore waits its full two seconds for the requestor and then gives up.
        SelectionRequestProc(&e.xselectionrequest);
        const long waited = NowMs() - start;
        EXPECT_GE(waited, 1900);
        EXPECT_LT(waited, 2600);
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* d = nullptr;
        // The data is still in place after the wait. Reading with delete set to True also clears P
        // for the next case.
        XGetWindowProperty(c, w, client->atom("P"), 0, 1000, True, AnyPropertyType, &type, &format,
                           &n, &after, &d);
        char* name = XGetAtomName(c, type);
        EXPECT_STREQ(name, k.type);
        XFree(name);
        XFree(d);
    }
}

TEST_F(Selections, MultipleServesEachPairAndMarksTheFailedOne) {
    OfferCutCopy(uri.c_str(), XA_XdndActionCopy);
    Display* c = client->dpy();
    Window w = client->CreateWindow(0, 0, 10, 10);
    XSelectInput(c, w, PropertyChangeMask);
    // Each pair is a target and the property for its data. TARGETS can be served, whereas
    // UTF8_STRING is not on offer, so the second pair has to fail.
    long pairs[4] = {
        static_cast<long>(client->atom("TARGETS")), static_cast<long>(client->atom("P1")),
        static_cast<long>(client->atom("UTF8_STRING")), static_cast<long>(client->atom("P2"))};
    XChangeProperty(c, w, client->atom("PAIRS"), client->atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs), 4);
    XConvertSelection(c, client->atom("CLIPBOARD"), client->atom("MULTIPLE"), client->atom("PAIRS"),
                      w, CurrentTime);
    client->Sync();
    XEvent e = NextSelectionRequest();
    ASSERT_EQ(e.type, SelectionRequest);
    // The failing pair may write to the log; the text is captured and dropped.
    CaptureLog([&] { SelectionRequestProc(&e.xselectionrequest); });
    XEvent reply;
    client->Sync();
    ASSERT_TRUE(XCheckTypedEvent(c, SelectionNotify, &reply));
    // The reply names the property, so the request as a whole succeeded although one pair failed.
    EXPECT_EQ(reply.xselection.property, client->atom("PAIRS"));
    auto targets = client->GetAtomNames(w, "P1");
    ASSERT_TRUE(targets);
    EXPECT_EQ(targets->size(), 3u);
    auto list = client->GetCardinals(w, "PAIRS");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[1], pairs[1]);
    // The owner writes the list back with the failed pair's property set to 0, which is how the
    // requestor learns which pair to skip.
    EXPECT_EQ((*list)[3], 0) << "the failed pair's property is None";
    // A broken pair list is refused.
    XChangeProperty(c, w, client->atom("PAIRS"), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("xx"), 2);
    XConvertSelection(c, client->atom("CLIPBOARD"), client->atom("MULTIPLE"), client->atom("PAIRS"),
                      w, CurrentTime);
    client->Sync();
    e = NextSelectionRequest();
    // The property now holds two bytes of type STRING instead of 32-bit atoms, so no pair can be
    // read from it.
    std::string log = CaptureLog([&] { SelectionRequestProc(&e.xselectionrequest); });
    EXPECT_NE(log.find("MULTIPLE property not formatted correctly"), std::string::npos);
}

TEST_F(Selections, ConversionsFetchOtherProgramsFilesWithinTheLimit) {
    // xclip serves a URI list: the paste check fetches it.
    pid_t owner = harness::Spawn({"xclip", "-i", "-selection", "clipboard", "-t", "text/uri-list"},
                                 env, "", "", uri);
    // xclip needs a moment to take the selection; asking earlier would find no owner.
    ASSERT_TRUE(
        harness::WaitUntil([&] { return XGetSelectionOwner(gDisplay, XA_CLIPBOARD) != None; }));
    EXPECT_TRUE(CanPasteFiles());
    // CanPasteFiles leaves the fetched list in gPasteData and the action in gPasteAction. A plain
    // text/uri-list does not tell a cut from a copy, and the action comes out as copy.
    ASSERT_NE(gPasteData, nullptr);
    EXPECT_EQ(std::string(gPasteData), uri);
    EXPECT_EQ(gPasteAction, XA_XdndActionCopy);
    // The wrong format gives nothing.
    unsigned long n = 0;
    // The call asks for 32-bit items while xclip serves bytes. The last argument is the limit in
    // seconds.
    char* text =
        ConvertSelectionAndWait(XA_CLIPBOARD, XA_TEXT_URI_LIST, gRoot, CurrentTime, &n, 32, 2);
    EXPECT_EQ(text, nullptr);
    kill(owner, SIGTERM);
    harness::WaitExit(owner, 5s);
    // An owner that never answers: null after the limit, not later.
    Window silent = client->CreateWindow(0, 0, 10, 10);
    // The client's window owns the selection, but nothing handles its events, so the request stays
    // unanswered.
    XSetSelectionOwner(client->dpy(), XA_CLIPBOARD, silent, CurrentTime);
    client->Sync();
    const long start = NowMs();
    text = ConvertSelectionAndWait(XA_CLIPBOARD, XA_TEXT_URI_LIST, gRoot, CurrentTime, &n, 8, 2);
    EXPECT_EQ(text, nullptr);
    // The limit is 2 seconds; the other 600 ms allow for a slow machine.
    EXPECT_LT(NowMs() - start, 2600);
    // Any other selection is an internal error.
    std::string log = CaptureLog([&] {
        EXPECT_EQ(ConvertSelectionAndWait(XA_PRIMARY, XA_STRING, gRoot, CurrentTime, &n, 8, 2),
                  nullptr);
    });
    EXPECT_NE(log.find("gnome"), std::string::npos);
}

TEST_F(Selections, ShiftTurnsEveryPieceOfACopyIntoAMove) {
    // The key state comes from the server: Shift is held while the drop runs.
    gHaveFops = false;
    const std::string from = tmp / "from", to = tmp / "to";
    mkdir(from.c_str(), 0700);
    mkdir(to.c_str(), 0700);
    std::string list;
    for (const char* n : {"one", "two", "three"}) {
        // Each file contains its own name, so reading it at the target shows that the right file
        // arrived.
        harness::WriteFile(from + "/" + n, n);
        list += FileUri(from + "/" + n) + "\n";
    }
    // The server keeps the key pressed after xdotool has exited, until the keyup below.
    ASSERT_EQ(harness::Run({"xdotool", "keydown", "shift"}, env).code, 0);
    CaptureLog([&] {
        // The action passed in is a copy, so a move can only come from the key state.
        EXPECT_TRUE(DropUris(list, XA_XdndActionCopy, 0, to.c_str(), nullptr, true, false));
    });
    harness::Run({"xdotool", "keyup", "shift"}, env);
    for (const char* n : {"one", "two", "three"}) {
        EXPECT_EQ(harness::ReadFile(to + "/" + n), n);
        // A copy would also pass the content check; only the missing source proves the move, and
        // it is checked for all three files.
        EXPECT_FALSE(access((from + "/" + n).c_str(), F_OK) == 0) << n << " was copied, not moved";
    }
}

}  // namespace
