// The program given with --execOnly ends the session when it ends, whether
// it runs directly or needs the shell (a chain, a shell variable).
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "harness/darod.h"

using namespace harness;

namespace {

class AuditExecOnlyTest : public WmTest {};

TEST_F(AuditExecOnlyTest, EndOfTheSessionProgramEndsTheSession) {
    std::string mark = tree->root() + "/ran";
    std::string program = tree->root() + "/session-program";
    WriteFile(program, "#!/bin/sh\ntouch \"$1\"\nsleep 1\n");
    chmod(program.c_str(), 0755);
    struct Case {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"direct", {"--execOnly", program, mark}},
        // ';' makes it a chain, run from a launch script through the shell.
        {"chain", {"--execOnly", "sh", "-c", program + " " + mark + "; true"}},
        // '$' makes the shell run it; the argument stays as it was written.
        {"shell", {"--execOnly", program, mark + "$HOME"}},
    };
    // The session program's end asks for ZORWM_EXIT; without the exit
    // dialog that ends the program.
    std::string rc = ReadFile(tree->system() + "/en.rar-orud");
    size_t at = rc.find("UseExitDialog = true");
    ASSERT_NE(at, std::string::npos);
    rc.replace(at, 20, "UseExitDialog = false");
    mkdir((tree->home() + "/.zor").c_str(), 0700);
    WriteFile(tree->home() + "/.zor/en.rar-orud", rc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(mark.c_str());
        unlink((mark + "$HOME").c_str());
        // The previous run's claim of the root must be gone first.
        ASSERT_TRUE(WaitUntil([&] { return !harness::RootIsRedirected(xvfb->display()); }));
        wm = std::make_unique<DarOd>(*tree, xvfb->display());
        ASSERT_TRUE(wm->Start(c.args));
        ASSERT_TRUE(wm->WaitForRedirect()) << wm->Log();
        EXPECT_EQ(wm->WaitExit(std::chrono::seconds(15)), 0) << wm->Log();
        EXPECT_TRUE(access(mark.c_str(), F_OK) == 0 || access((mark + "$HOME").c_str(), F_OK) == 0)
            << "the program did not run\n"
            << wm->Log();
        EXPECT_EQ(wm->Problems(), "");
        if (wm->Alive()) wm->Stop();
    }
    expectRunningAtEnd = false;
}

}  // namespace
