// The real dar-od binary under test, with a throwaway HOME, run folder and
// system tree, and the fixture that checks it ended cleanly.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/xvfb.h"

namespace harness {

// The throwaway tree: HOME, XDG_RUNTIME_DIR (mode 0700) and a copy of the
// shipped system configuration tree, and the environment that points the
// programs at them.
class TestTree {
public:
    TestTree();
    // Ends what is still running with the tree's HOME (programs dar-od
    // started in sessions of their own) before the tree goes.
    ~TestTree();
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;
    const std::string& root() const { return tmp_.path(); }
    std::string home() const { return tmp_ / "home"; }
    std::string run() const { return tmp_ / "run"; }
    std::string system() const { return tmp_ / "system"; }
    Env env(const std::string& display) const;
    // The tree's main rc file names no decoration theme and turns the
    // taskbar off; this puts the shipped theme back (the taskbar stays off),
    // before dar-od first starts.
    void UseShippedTheme();
    // Puts the platform's first-start program on dar-od's search path: it
    // fills a new user's desktop and quick-launch folders. Without it they
    // start empty, as most tests expect.
    void UseFirstStartProgram() { firstStartProgram_ = true; }

private:
    TempDir tmp_;
    bool firstStartProgram_ = false;
};

class DarOd {
public:
    DarOd(const TestTree& tree, const std::string& display);
    ~DarOd();
    // Starts dar-od with the arguments; extra environment overrides the
    // tree's (an empty value unsets).
    bool Start(const std::vector<std::string>& args = {}, const Env& extraEnv = {});
    // Words put in front of the binary by Start (a program that runs it,
    // such as unshare); empty: the binary runs directly.
    void SetLauncher(const std::vector<std::string>& words) { launcher_ = words; }
    // Another dar-od binary to start (an installed copy); empty: the build's.
    void SetBinary(const std::string& path) { binary_ = path; }
    bool Alive();
    // Waits until the log (stderr) contains the text.
    bool WaitForLog(const std::string& text,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits until dar-od holds substructure redirection on the root.
    bool WaitForRedirect(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Waits for the process to end by itself; its exit code, or -1.
    int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // SIGTERM and wait; the exit code (SIGKILL and -1 after a time-out).
    int Stop(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::string Log() const;
    std::string Out() const;
    pid_t pid() const { return pid_; }
    // The first sanitizer report, failed assertion or X error logged (by
    // Xlib's default handler or by dar-od's own), "" when clean. Errors that
    // dar-od traps or expects are not logged and do not count.
    std::string Problems() const;

private:
    const TestTree& tree_;
    std::string display_;
    std::string logFile_, outFile_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
    std::vector<std::string> launcher_;
    std::string binary_;
};

// Fixture: own Xvfb, tree and dar-od. Tests call StartWm() (with options) and
// the tear-down checks that dar-od is alive, ends with 0 on SIGTERM and
// logged no sanitizer report.
class XClient;

class WmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts dar-od and waits for it to claim the root window.
    void StartWm(const std::vector<std::string>& args = {}, const Env& extraEnv = {});
    // The check of the tear-down: a test failure naming the first problem
    // in dar-od's log.
    void ExpectCleanLog();
    // Start-up applies the keyboard layout with setxkbmap in a child: keys
    // sent before it is done and dar-od has taken the new keymap may be
    // lost. Key-driven tests wait for it.
    void WaitKeymapApplied(XClient& x);
    // Set by a test that ends dar-od itself.
    bool expectRunningAtEnd = true;
    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<TestTree> tree;
    std::unique_ptr<DarOd> wm;
    virtual std::vector<std::string> XvfbArgs() const { return {}; }
};

// A line of dar-od's log that reports an X protocol error.
// Sets key = value in an rc file: the key's line is replaced, or a new line
// goes first under [Variables]. False when the file has neither or cannot be
// written.
bool SetRcVariable(const std::string& file, const std::string& key, const std::string& value);

bool IsXErrorLine(const std::string& line);

// True when another client holds SubstructureRedirect on the root.
bool RootIsRedirected(const std::string& display);

}  // namespace harness
