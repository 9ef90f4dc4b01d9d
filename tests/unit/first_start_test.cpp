// The user's configuration before the first read: the first start copies the
// system tree, later starts refresh only what the system marks for update,
// a damaged theme file is restored, and the platform's first-start script
// can stop the preparation.
#include "config/first_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/child_reaper.h"
#include "core/globals.h"
#include "harness/process.h"
#include "zorcore/dirs.h"

namespace {

using harness::ReadFile;
using harness::WriteFile;

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Sets the file's modification time, seconds from now.
void SetAge(const std::string& path, int secondsFromNow) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += secondsFromNow;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A throwaway home (its name given by the test) and a copy of the shipped
// system tree, with the environment pointing at them.
class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        cwd_ = cwd;
        saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        std::strcpy(gLocaleName, "en");
        gConfigSuffix = nullptr;
        Use("home");
    }
    void TearDown() override {
        ASSERT_EQ(chdir(cwd_.c_str()), 0);
        setenv("PATH", saved_path_.c_str(), 1);
        ResetZorDirs();
    }
    // A fresh home below the temporary folder, named `name`, and a fresh
    // system tree whose folder name has a blank and a quote.
    void Use(const std::string& name) {
        // The preparation went into the last home; that one goes now.
        ASSERT_EQ(chdir(cwd_.c_str()), 0);
        tmp_ = std::make_unique<harness::TempDir>();
        home = *tmp_ / name;
        system = *tmp_ / "sys tem's";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0) << home;
        ASSERT_TRUE(harness::CopyTree(std::string(DAROD_SOURCE_DIR) + "/data", system));
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (*tmp_ / "run").c_str(), 1);
        mkdir((*tmp_ / "run").c_str(), 0700);
        setenv("ZOR_SYSTEM_DIR", system.c_str(), 1);
        setenv("PATH", saved_path_.c_str(), 1);
        ResetZorDirs();
    }
    // Puts a first-start script with this body on the search path.
    void Script(const std::string& body) {
        std::string bin = *tmp_ / "bin";
        mkdir(bin.c_str(), 0700);
        std::string script = bin + "/vez-ididi-zozur.sh";
        ASSERT_TRUE(WriteFile(script, "#!/bin/sh\n" + body));
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        setenv("PATH", (bin + ":" + saved_path_).c_str(), 1);
    }
    std::string User(const std::string& name) const { return home + "/.zor/" + name; }
    std::string Sys(const std::string& name) const { return system + "/" + name; }
    std::string Dir(int n) const { return GetZorDir(n); }

    std::string home, system;
    std::unique_ptr<harness::TempDir> tmp_;
    std::string cwd_, saved_path_;
};

TEST_F(FirstStart, CopiesTheSystemTreeWhateverTheHomeIsCalled) {
    struct Case {
        std::string home;
        bool userFolderBefore;  // ~/.zor exists with another locale's rc file only
    } cases[] = {
        {"home", false},
        {"my home", true},
        {"it's \"q\" $HOME;`x` *", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        Use(c.home);
        if (c.userFolderBefore) {
            ASSERT_EQ(mkdir((home + "/.zor").c_str(), 0700), 0);
            ASSERT_TRUE(WriteFile(User("de.rar-orud"), "[Variables]\n"));
        }
        EXPECT_EQ(PrepareUserConfig(), 1);
        EXPECT_TRUE(gFirstStart);
        EXPECT_STREQ(gHomeDir, home.c_str());
        EXPECT_EQ(std::string(gUserConfigDir), home + "/.zor");
        EXPECT_EQ(std::string(gXdgConfigHome), home + "/.config");
        EXPECT_EQ(std::string(gXdgDataHome), home + "/.local/share");
        for (const char* f :
             {"en.rar-orud", "apprc", "keyshortcutrc", "sessrc", "theme/default.themerc",
              "startmenu/.directory", "toolbar/.directory"}) {
            ASSERT_TRUE(Exists(User(f))) << f;
            EXPECT_EQ(ReadFile(User(f)), ReadFile(Sys(f))) << f;
        }
        EXPECT_EQ(ReadFile(User("theme/current.themerc")), ReadFile(Sys("theme/default.themerc")));
        const struct {
            int number;
            const char* name;
        } folders[] = {{ZOR_DIR_DOCUMENTS, "Documents"}, {ZOR_DIR_VIDEOS, "Videos"},
                       {ZOR_DIR_MUSIC, "Music"},         {ZOR_DIR_PICTURES, "Pictures"},
                       {ZOR_DIR_SHARE, "Share"},         {ZOR_DIR_DOWNLOAD, "Download"},
                       {ZOR_DIR_TEMPLATES, "Templates"}};
        for (const auto& f : folders) {
            std::string dir = Dir(f.number);
            EXPECT_EQ(dir.compare(0, home.size(), home), 0) << dir;
            EXPECT_EQ(ReadFile(dir + "/.directory"),
                      ReadFile(Sys(std::string(f.name) + "/.directory")))
                << dir;
        }
        EXPECT_EQ(ReadFile(Dir(ZOR_DIR_TRASH) + "/.directory"), ReadFile(Sys("trash.directory")));
        EXPECT_EQ(ReadFile(home + "/.directory"), ReadFile(Sys("home.directory")));
        EXPECT_TRUE(Exists(User("clipboard")));
        char cwd[4096];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        EXPECT_EQ(std::string(cwd), home);

        // The next start is not a first one and changes nothing.
        ASSERT_TRUE(WriteFile(User("apprc"), "mine\n"));
        EXPECT_EQ(PrepareUserConfig(), 1);
        EXPECT_FALSE(gFirstStart);
        EXPECT_EQ(ReadFile(User("apprc")), "mine\n");
    }
}

// A user file is replaced only when it is older than the system's and the
// system's first line asks for it; the old one stays beside it.
TEST_F(FirstStart, OlderUserFilesAreUpdatedOnlyWhenTheSystemAsks) {
    struct Case {
        const char* file;
        int userAge;  // seconds relative to the system copy
        bool marked;
        bool replaced;
        // The main rc file of "en" is the one of every locale without its own.
        const char* locale = "en";
    } cases[] = {
        {"en.rar-orud", -100, true, true},
        {"en.rar-orud", -100, false, false},
        {"en.rar-orud", +100, true, false},
        {"en.rar-orud", +100, false, false},
        {"en.rar-orud", -100, true, true, "C.UTF-8"},
        {"en.rar-orud", -100, true, true, "de_DE.UTF-8"},
        {"en.rar-orud", +100, true, false, "C.UTF-8"},
        {"theme/default.themerc", -100, true, true},
        {"theme/default.themerc", +100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " age " + std::to_string(c.userAge) +
                     (c.marked ? " marked " : " ") + c.locale);
        std::strcpy(gLocaleName, c.locale);
        Use("home");
        ASSERT_EQ(PrepareUserConfig(), 1);
        const std::string user = User(c.file), sys = Sys(c.file);
        const std::string old = ReadFile(user) + "; the user's own\n";
        ASSERT_TRUE(WriteFile(user, old));
        std::string text = ReadFile(sys);
        text.insert(text.find('\n'), c.marked ? " ;update 2" : " version 2");
        ASSERT_TRUE(WriteFile(sys, text));
        SetAge(sys, -1000);
        SetAge(user, -1000 + c.userAge);
        // A current theme file of the user's that the update must keep aside.
        const std::string current = User("theme/current.themerc");
        const std::string currentOld = ReadFile(current) + "; current\n";
        ASSERT_TRUE(WriteFile(current, currentOld));

        ASSERT_EQ(PrepareUserConfig(), 1);
        EXPECT_FALSE(gFirstStart);
        if (!c.replaced) {
            EXPECT_EQ(ReadFile(user), old);
            EXPECT_FALSE(Exists(user + ".zorbackup"));
            continue;
        }
        EXPECT_EQ(ReadFile(user), text);
        EXPECT_EQ(ReadFile(user + ".zorbackup"), old);
        struct stat u, s;
        ASSERT_EQ(stat(user.c_str(), &u), 0);
        ASSERT_EQ(stat(sys.c_str(), &s), 0);
        EXPECT_GT(u.st_mtime, s.st_mtime + 500) << "not touched";
        if (std::strstr(c.file, "theme")) {
            EXPECT_EQ(ReadFile(current), text);
            EXPECT_EQ(ReadFile(current + ".zorbackup"), currentOld);
        }
        // Touched: the next start leaves it alone.
        ASSERT_TRUE(WriteFile(user + ".zorbackup", "second\n"));
        ASSERT_EQ(PrepareUserConfig(), 1);
        EXPECT_EQ(ReadFile(user + ".zorbackup"), "second\n");
    }
}

TEST_F(FirstStart, ShortCurrentThemeFileIsRestored) {
    struct Case {
        long size;  // -1: missing
        bool defaultThere;
        bool restored;
    } cases[] = {{499, true, true}, {500, true, false}, {-1, true, true}, {10, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.defaultThere ? "" : " without default"));
        Use("home");
        ASSERT_EQ(PrepareUserConfig(), 1);
        const std::string current = User("theme/current.themerc");
        const std::string def = User("theme/default.themerc");
        ASSERT_TRUE(WriteFile(def, ReadFile(def) + "; the user's default\n"));
        const std::string expected =
            c.defaultThere ? ReadFile(def) : ReadFile(Sys("theme/default.themerc"));
        if (!c.defaultThere) unlink(def.c_str());
        std::string mine;
        if (c.size >= 0) {
            mine = "; mine\n" + std::string(static_cast<size_t>(c.size) - 7, 'x');
            ASSERT_TRUE(WriteFile(current, mine));
        } else {
            unlink(current.c_str());
        }
        ASSERT_EQ(PrepareUserConfig(), 1);
        EXPECT_EQ(ReadFile(current), c.restored ? expected : mine);
        if (!c.defaultThere) {
            EXPECT_EQ(ReadFile(def), expected);
        }
    }
}

// The first-start script's first word decides; one that says "continue" and
// runs on delays nothing.
TEST_F(FirstStart, FirstStartScriptCanStopThePreparation) {
    struct Case {
        std::string body;
        bool prepared;
    } cases[] = {
        {"echo starting\necho discontinued\n", false},
        {"echo continue\necho $$ > \"$HOME/../script.pid\"\nexec sleep 30\n", true},
        {"echo nothing to say\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Use("home");
        Script(c.body);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PrepareUserConfig(), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_TRUE(gFirstStart);
        EXPECT_EQ(Exists(User("en.rar-orud")), c.prepared);
        EXPECT_EQ(Exists(Dir(ZOR_DIR_DOCUMENTS)), c.prepared);
        EXPECT_EQ(Exists(home + "/.directory"), c.prepared);
        std::string pid = ReadFile(*tmp_ / "script.pid");
        if (!pid.empty()) {
            pid_t p = std::atoi(pid.c_str());
            EXPECT_EQ(kill(p, 0), 0) << "the script should still run";
            kill(p, SIGKILL);
            // Left to the child reaper, which does not run here.
            EXPECT_TRUE(UnwatchChild(p));
            int status;
            waitpid(p, &status, 0);
        }
    }
}

}  // namespace
