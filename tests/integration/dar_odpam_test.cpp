// dar-odpam against real Linux-PAM, without touching the machine's accounts:
// pam_wrapper redirects the PAM configuration to a service folder made by the
// test, and pam_matrix checks passwords against a password file made by the
// test. A pam_exec hook records what the stack saw (the terminal item and
// the password PAM received), so the tests see PAM's side too.
#include <gtest/gtest.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/darod.h"
#include "harness/process.h"

using harness::Env;
using harness::ReadFile;
using harness::RunResult;
using harness::TempDir;
using harness::WriteFile;

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The library folder of this architecture that holds pam_wrapper.
std::string PamLibDir() {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
                            "/usr/lib/i386-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        if (Exists(std::string(dir) + "/libpam_wrapper.so")) return dir;
    }
    return "/usr/lib";
}

const std::string kPamLibDir = PamLibDir();
const std::string kWrapper = kPamLibDir + "/libpam_wrapper.so";
// Lets the cases that check other test accounts run without root: the
// program sees itself as root, the one caller that may check any account.
const std::string kUidWrapper = kPamLibDir + "/libuid_wrapper.so";
const std::string kMatrix = kPamLibDir + "/pam_wrapper/pam_matrix.so";
const std::string kExec = kPamLibDir + "/security/pam_exec.so";

// The AddressSanitizer runtime this test runs with, "" without one. A program
// built with it must find it first among the preloaded libraries, before
// pam_wrapper.
std::string AsanRuntime() {
    std::string found;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/libasan.so") != std::string::npos) {
                *static_cast<std::string*>(data) = name;
                return 1;
            }
            return 0;
        },
        &found);
    return found;
}

std::string LongPassword() {
    std::string s;
    for (int i = 0; i < 254; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

class DarOdPam : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Exists(kWrapper)) << "libpam-wrapper is missing (scripts/install-deps.sh)";
        ASSERT_TRUE(Exists(kMatrix)) << "pam_matrix.so is missing (libpam-wrapper)";
        ASSERT_TRUE(Exists(kExec)) << "pam_exec.so is missing (libpam-modules)";
        // Readable by the unprivileged user of the caller-check case.
        chmod(tmp.path().c_str(), 0755);
        mkdir(services().c_str(), 0755);
        mkdir(records().c_str(), 0777);
        chmod(records().c_str(), 0777);
        struct passwd* pw = getpwnam("nobody");
        if (pw != nullptr) {
            nobodyUid = pw->pw_uid;
            nobodyGid = pw->pw_gid;
        }
        ASSERT_TRUE(WriteFile(tmp / "passdb",
                              Lines({"alice:secret:dar-od", "carol:" + LongPassword() + ":dar-od",
                                     "nobody:nobodypw:dar-od"})));
        chmod((tmp / "passdb").c_str(), 0644);
        // Records the terminal item and the password PAM asked for.
        ASSERT_TRUE(WriteFile(
            tmp / "record.sh",
            Lines({"#!/bin/sh", "printf '%s' \"${PAM_TTY-unset}\" > " + records() + "/tty",
                   "cat > " + records() + "/authtok"})));
        chmod((tmp / "record.sh").c_str(), 0755);
        // The password is asked for three times: by the hook, by pam_matrix
        // without echo and by pam_matrix with echo and chatty messages.
        WriteService(
            "dar-od",
            Lines({"auth optional " + kExec + " expose_authtok " + (tmp / "record.sh"),
                   "auth required " + kMatrix, "auth required " + kMatrix + " echo verbose",
                   "account required " + kMatrix}));
        const std::string deny = kPamLibDir + "/security/pam_deny.so";
        WriteService("other", Lines({"auth required " + deny, "account required " + deny}));
    }

    void WriteService(const std::string& name, const std::string& text) {
        ASSERT_TRUE(WriteFile(services() + "/" + name, text));
        chmod((services() + "/" + name).c_str(), 0644);
    }

    std::string services() const { return tmp / "services"; }
    std::string records() const { return tmp / "records"; }
    std::string Recorded(const std::string& what) const {
        std::string s = ReadFile(records() + "/" + what);
        // pam_exec hands the password over with its terminating NUL.
        if (!s.empty() && s.back() == '\0') s.pop_back();
        return s;
    }
    bool WasRecorded() const { return Exists(records() + "/authtok"); }

    // A session's environment (throwaway HOME and run folder, no DISPLAY)
    // with PAM redirected to the test's service folder and password file.
    Env PamEnv() const {
        std::string preload = kWrapper;
        const bool fakeRoot = geteuid() != 0 && Exists(kUidWrapper);
        if (fakeRoot) preload = kUidWrapper + ":" + preload;
        std::string asan = AsanRuntime();
        if (!asan.empty()) preload = asan + ":" + preload;
        Env env = tree.env("");
        env["PAM_WRAPPER"] = "1";
        env["PAM_WRAPPER_DISABLE_DEEPBIND"] = "1";
        env["PAM_WRAPPER_SERVICE_DIR"] = services();
        env["PAM_MATRIX_PASSWD"] = tmp / "passdb";
        env["LD_PRELOAD"] = preload;
        if (fakeRoot) {
            env["UID_WRAPPER"] = "1";
            env["UID_WRAPPER_ROOT"] = "1";
        }
        return env;
    }

    // Runs dar-odpam with the arguments (after the program name) and input.
    RunResult Pam(const std::vector<std::string>& args, const std::string& input,
                  Env extra = {}) const {
        Env env = PamEnv();
        for (const auto& [k, v] : extra) env[k] = v;
        std::vector<std::string> argv = {DAROD_PAM_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return harness::Run(argv, env, input, std::chrono::seconds(20));
    }

    harness::TestTree tree;
    TempDir tmp;
    uid_t nobodyUid = 0;
    gid_t nobodyGid = 0;
};

// Accepted and refused passwords: the one answer line, the exit status, the
// diagnostic line, and what PAM was given as the password.
TEST_F(DarOdPam, AnswersOkOrFailForTheTypedPassword) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        std::string answer;
        int code;
        std::string err;      // expected in stderr ("" checks it stays empty)
        std::string authtok;  // what PAM received
    };
    const std::string longPw = LongPassword();
    const std::vector<Case> cases = {
        {"right password", {"alice"}, "secret\n", "OK\n", 0, "", "secret"},
        {"wrong password",
         {"alice"},
         "secreT\n",
         "FAIL\n",
         1,
         "dar-odpam: pam_authenticate failed: Authentication failure\n",
         "secreT"},
        {"unknown user",
         {"mallory"},
         "secret\n",
         "FAIL\n",
         1,
         "dar-odpam: pam_authenticate failed: ",
         "secret"},
        {"arguments after the user are ignored",
         {"alice", "bob", "x"},
         "secret\n",
         "OK\n",
         0,
         "",
         "secret"},
        {"last line without newline", {"alice"}, "secret", "OK\n", 0, "", "secret"},
        {"only the first line counts", {"alice"}, "secret\nother\n", "OK\n", 0, "", "secret"},
        {"empty line is an empty password",
         {"alice"},
         "\n",
         "FAIL\n",
         1,
         "dar-odpam: pam_authenticate failed: ",
         ""},
        {"254 bytes are the whole password", {"carol"}, longPw + "\n", "OK\n", 0, "", longPw},
        {"a longer line is cut to 254 bytes",
         {"carol"},
         longPw + "zzzzzzzzzz\n",
         "OK\n",
         0,
         "",
         longPw},
        {"a cut line is not the next 254 bytes",
         {"carol"},
         "z" + longPw + "\n",
         "FAIL\n",
         1,
         "dar-odpam: pam_authenticate failed: ",
         ("z" + longPw).substr(0, 254)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink((records() + "/authtok").c_str());
        RunResult r = Pam(c.args, c.input);
        EXPECT_EQ(r.out, c.answer);
        EXPECT_EQ(r.code, c.code);
        if (c.err.empty()) {
            EXPECT_EQ(r.err.find("dar-odpam"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(Recorded("authtok"), c.authtok);
        // The secret never reaches the diagnostics.
        if (!c.authtok.empty()) {
            EXPECT_EQ(r.err.find(c.authtok), std::string::npos) << r.err;
        }
    }
}

// Without a user name the program ends at once, writes nothing and never
// asks PAM.
TEST_F(DarOdPam, NoUserNameExitsOneSilently) {
    RunResult r = Pam({}, "secret\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(WasRecorded());
}

// Input that ends before a line came answers FAIL at once instead of
// waiting for ever; PAM is not asked.
TEST_F(DarOdPam, EndOfInputBeforeALineFails) {
    auto start = std::chrono::steady_clock::now();
    RunResult r = Pam({"alice"}, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "FAIL\n");
    EXPECT_NE(r.err.find("dar-odpam: no password on standard input"), std::string::npos) << r.err;
    EXPECT_FALSE(WasRecorded());
}

// The terminal item is the display name, and only when DISPLAY is set and
// not empty.
TEST_F(DarOdPam, TerminalItemComesFromANonEmptyDisplay) {
    RunResult r = Pam({"alice"}, "secret\n", {{"DISPLAY", ":42.0"}});
    EXPECT_EQ(r.out, "OK\n");
    EXPECT_EQ(Recorded("tty"), ":42.0");

    r = Pam({"alice"}, "secret\n");  // DISPLAY unset
    EXPECT_EQ(r.out, "OK\n");
    EXPECT_EQ(Recorded("tty"), "unset");

    // DISPLAY set to the empty string (env sets it; the harness would unset).
    Env env = PamEnv();
    RunResult e = harness::Run({"env", "DISPLAY=", DAROD_PAM_BINARY, "alice"}, env, "secret\n");
    EXPECT_EQ(e.out, "OK\n");
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(Recorded("tty"), "unset");
}

// A failing account check answers FAIL with its own diagnostic line.
TEST_F(DarOdPam, RefusedAccountFails) {
    WriteService("dar-od", Lines({"auth required " + kMatrix,
                                  "account required " + kPamLibDir + "/security/pam_deny.so"}));
    RunResult r = Pam({"alice"}, "secret\n");
    EXPECT_EQ(r.out, "FAIL\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("dar-odpam: pam_acct_mgmt failed: "), std::string::npos) << r.err;
}

// A caller other than root may only check its own password: asking for
// another account is refused before PAM sees the password.
TEST_F(DarOdPam, UnprivilegedCallerChecksOnlyItsOwnAccount) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run dar-odpam as another user";
    if (nobodyUid == 0) GTEST_SKIP() << "no user 'nobody'";
    if (!Exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is missing";
    auto asUser = [&](const std::string& user, const std::string& input) {
        return harness::Run(
            {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobodyUid),
             "--regid=" + std::to_string(nobodyGid), "--clear-groups", DAROD_PAM_BINARY, user},
            PamEnv(), input);
    };
    RunResult own = asUser("nobody", "nobodypw\n");
    EXPECT_EQ(own.out, "OK\n") << own.err;
    EXPECT_EQ(own.code, 0);
    EXPECT_EQ(Recorded("authtok"), "nobodypw");

    unlink((records() + "/authtok").c_str());
    RunResult other = asUser("alice", "secret\n");
    EXPECT_EQ(other.out, "FAIL\n");
    EXPECT_EQ(other.code, 1);
    EXPECT_NE(other.err.find("dar-odpam: user alice is not the caller"), std::string::npos)
        << other.err;
    EXPECT_FALSE(WasRecorded());
}

// The installed PAM service uses the system's common stacks.
TEST(DarOdPamInstall, InstallsTheServiceFile) {
    TempDir prefix;
    // Only this program's part of the install.
    RunResult r =
        harness::Run({"cmake", "--install", std::string(DAROD_BUILD_DIR) + "/tools/dar-odpam",
                      "--prefix", prefix.path()},
                     {}, "", std::chrono::seconds(60));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::string service = ReadFile(prefix / "etc/pam.d/dar-od");
    EXPECT_NE(service.find("@include common-auth\n"), std::string::npos) << service;
    EXPECT_NE(service.find("@include common-account\n"), std::string::npos) << service;
    struct stat st;
    ASSERT_EQ(stat((prefix / "bin/dar-odpam").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
}

}  // namespace
