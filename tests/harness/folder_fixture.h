// A throwaway HOME with XDG folders of its own for the folder-menu tests:
// the settings and globals the folder reader reads set to known values.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/first_start.h"
#include "config/folder_menu.h"
#include "config/load_config.h"
#include "config/variables.h"
#include "core/globals.h"
#include "functions/function_table.h"
#include "harness/process.h"
#include "zorcore.h"
#include "zorcore/xdg_base.h"

namespace harness {

// Each test gets a fresh folder tree under tmp, and SetUp points the environment and the program's
// globals at it. Tests then build their input with Put and App and inspect the resulting menu
// lists with Names and Find.
class FolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        home = tmp / "home";
        ZorMakeDirs(home, 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (tmp / "etc").c_str(), 1);
        setenv("XDG_DATA_DIRS", (tmp / "share").c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "zor", 1);
        setenv("ZOR_SYSTEM_DIR", (tmp / "system").c_str(), 1);
        setenv("LANG", "C", 1);
        // LC_ALL and LC_MESSAGES outrank LANG, so they must be unset for LANG=C to decide the
        // language of messages.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        ResetZorDirs();
        BuildFunctionHash();
        SetGlobal(&gHomeDir, home);
        SetGlobal(&gXdgConfigHome, home + "/.config");
        // These point at string literals, which must be neither written to nor freed. TearDown
        // resets them to null.
        TerminalHoldCmd = const_cast<char*>("xterm -hold -e ");
        TerminalExecCmd = const_cast<char*>("xterm -e ");
        gHaveOpen = false;
        // Of the three openers, just this one is reported as present, whatever the machine has
        // installed.
        gHaveXdgOpen = true;
        gHaveFileManager = false;
        gShowHidden = false;
        gStartupFinished = false;
        gFirstStart = false;
        UseDesktop = true;
    }
    void TearDown() override {
        TerminalHoldCmd = nullptr;
        TerminalExecCmd = nullptr;
        SetGlobal(&gHomeDir, "");
        SetGlobal(&gXdgConfigHome, "");
        ResetZorDirs();
    }
    // Frees the old value with delete[], so the global must be null or hold an array from new[]; a
    // string literal must never be put there.
    static void SetGlobal(char** g, const std::string& v) {
        delete[] * g;
        *g = ZorStrDup(v.c_str());
    }
    // Writes a file, making its folders.
    void Put(const std::string& path, const std::string& text, mode_t mode = 0644) {
        // The path needs a slash: the text before the last one is the folder to make.
        ZorMakeDirs(path.substr(0, path.rfind('/')), 0755);
        WriteFile(path, text);
        // Setting the mode explicitly keeps the umask out of the result.
        chmod(path.c_str(), mode);
    }
    // Each line in extra needs its own line end, as the text is appended unchanged.
    static std::string App(const std::string& name, const std::string& exec,
                           const std::string& extra = "") {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
    }
    static void SetTime(const std::string& path, time_t t) {
        // The same time is used for last access and last change.
        struct utimbuf times = {t, t};
        utime(path.c_str(), &times);
    }
    static std::vector<std::string> Names(const MenuItem* list) {
        std::vector<std::string> v;
        // An item without a name shows up as "(null)", while Find passes over it.
        for (const MenuItem* m = list; m; m = m->next) v.push_back(m->name ? m->name : "(null)");
        return v;
    }
    static const MenuItem* Find(const MenuItem* list, const std::string& name) {
        for (const MenuItem* m = list; m; m = m->next)
            if (m->name && name == m->name) return m;
        return nullptr;
    }
    static std::string Quoted(const std::string& path) { return "'" + path + "'"; }

    TempDir tmp;
    std::string home;
};

}  // namespace harness
