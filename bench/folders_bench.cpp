// Folder menus: the start menu from an applications folder of 2000 entries
// (the category links' refresh, the whole load, a reload after one more
// entry), a folder of 2000 entries each named in its SortOrder, a desktop of
// 500 plain files of mixed types, and the start-menu check on an unchanged
// tree. The floor is reading the same entry files with find | xargs cat in
// the same run.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/folder_checks.h"
#include "bench_setup.h"
#include "config/first_start.h"
#include "config/folder_loaders.h"
#include "config/folder_menu.h"
#include "config/load_config.h"
#include "config/variables.h"
#include "core/globals.h"
#include "functions/function_table.h"
#include "harness/process.h"
#include "zorcore.h"
#include "zorcore/xdg_base.h"

namespace {

using Clock = std::chrono::steady_clock;
// Also the number of the extra entry added later: 0 to 1999 are taken, so 2000 gives a new name.
constexpr int kApps = 2000;
constexpr int kSorted = 2000;
constexpr int kPlain = 500;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Best of a few runs, in ms.
double BestMs(const std::function<void()>& f, int runs = 3) {
    // Larger than any real time, so the first run replaces it; with runs at 0 this value itself
    // would come back.
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        best = std::min(best, Ms(Clock::now() - start));
    }
    return best;
}

// The path must contain a slash, since the part before the last one is made as the folder.
void Put(const std::string& path, const std::string& text) {
    ZorMakeDirs(path.substr(0, path.rfind('/')), 0755);
    harness::WriteFile(path, text);
}

// Exactly ten names, because Entry picks one with i % 10.
const char* const kCategories[] = {"Utility",  "Game",       "Graphics",    "Network",
                                   "Office",   "AudioVideo", "Development", "System",
                                   "Settings", "Education"};

// Each number gives a distinct name, command, icon and MIME type. Entry(12) is "Application 12"
// with Exec=app12 %F (the doubled percent sign prints one) in category Graphics, as 12 % 10 is 2.
std::string Entry(int i) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "[Desktop Entry]\nType=Application\nName=Application %d\nGenericName=Tool %d\n"
                  "Comment=A generated application\nExec=app%d %%F\nIcon=app%d\n"
                  "Categories=GTK;%s;\nMimeType=text/x-app%d;\nTerminal=false\n",
                  i, i, i, i, kCategories[i % 10], i);
    return text;
}

// The folder stands in single quotes in the shell command and its names pass through xargs, so
// paths must hold no quotes or blanks.
double Floor(const std::string& dir) {
    std::string cmd = "find '" + dir + "' -name '*.desktop' | xargs cat >/dev/null";
    return BestMs([&] { (void)std::system(cmd.c_str()); });
}

// Scales the time to 100 entries: 50 ms over 2000 entries prints 2.50 ms/100. A floor of 0 prints
// a ratio of 0 instead of dividing by it.
void Report(const char* what, double ms, int entries, double floor) {
    std::printf("%-44s %8.2f ms  %5.2f ms/100  %5.2f x floor\n", what, ms, ms * 100.0 / entries,
                floor > 0 ? ms / floor : 0.0);
}

}  // namespace

int main() {
    harness::TempDir tmp;
    std::string home = tmp / "home";
    ZorMakeDirs(home, 0700);
    // The final 1 replaces values inherited from the caller, so the run works on the temporary
    // tree and not on the user's own folders.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (tmp / "etc").c_str(), 1);
    setenv("XDG_DATA_DIRS", (tmp / "share").c_str(), 1);
    setenv("ZOR_SYSTEM_DIR", (std::string(DAROD_SOURCE_DIR) + "/data").c_str(), 1);
    ResetZorDirs();
    BuildFunctionHash();
    // The loaders are called directly in this process and no dar-od is started, so the globals are
    // set by hand.
    gHomeDir = ZorStrDup(home.c_str());
    gXdgConfigHome = ZorStrDup((home + "/.config").c_str());
    // These point at string literals: nothing may write to them or free them.
    TerminalHoldCmd = const_cast<char*>("xterm -hold -e ");
    TerminalExecCmd = const_cast<char*>("xterm -e ");
    gHaveXdgOpen = true;
    gHaveOpen = gHaveFileManager = false;
    gStartupFinished = true;
    UseDesktop = true;

    std::string apps = tmp / "share/applications";
    for (int i = 0; i < kApps; ++i) Put(apps + "/app" + std::to_string(i) + ".desktop", Entry(i));
    std::string menu = GetZorDir(ZOR_DIR_STARTMENU);
    ZorMakeDirs(menu.substr(0, menu.rfind('/')), 0700);
    harness::CopyTree(std::string(DAROD_SOURCE_DIR) + "/data/startmenu", menu);
    // Taken once and reused for the five start menu reports below, so the extra entry is not in
    // it.
    double floorApps = Floor(apps);
    std::printf("floor: find | xargs cat over %d entries: %.2f ms\n", kApps, floorApps);

    // Timed by a single run without BestMs: a second call would find the menu already filled.
    auto first = Clock::now();
    CreateStartMenu(menu.c_str(), false);
    const double firstFill = Ms(Clock::now() - first);
    Report("CreateStartMenu, first fill", firstFill, kApps, floorApps);
    Report("CreateStartMenu, refresh without change",
           BestMs([&] { CreateStartMenu(menu.c_str(), true); }), kApps, floorApps);
    Report("LoadStartMenu (refresh and read)", BestMs([] { ReloadStartMenu(); }), kApps, floorApps);
    Put(apps + "/extra.desktop", Entry(kApps));
    // One run only, since a repeat would no longer meet a new entry and the best time would hide
    // its cost.
    Report("reload after one entry added", BestMs([] { ReloadStartMenu(); }, 1), kApps, floorApps);
    Report("CheckStartMenuDirs, unchanged tree", BestMs([] { CheckStartMenuDirs(false); }), kApps,
           floorApps);

    std::string sorted = tmp / "sorted";
    std::string order;
    // Counts down, so SortOrder begins with s1999.desktop and ends with s0.desktop, the reverse of
    // the numbering.
    for (int i = kSorted - 1; i >= 0; --i) {
        Put(sorted + "/s" + std::to_string(i) + ".desktop", Entry(i));
        order.append("s").append(std::to_string(i)).append(".desktop;");
    }
    Put(sorted + "/.directory",
        "[Desktop Entry]\nType=Directory\nName=S\nSortOrder=" + order + "\n");
    double floorSorted = Floor(sorted);
    // The timed function includes PruneMenuItems on the loaded menu, so the figure covers more
    // than the load.
    Report("folder named one by one in its SortOrder", BestMs([&] {
               PruneMenuItems(LoadMenuFromFolder(sorted.c_str(), false, 16, nullptr, nullptr),
                              MI_STATIC);
           }),
           kSorted, floorSorted);

    std::string desktop = GetZorDir(ZOR_DIR_DESKTOP);
    const char* kinds[] = {".txt", ".png", ".pdf", ".sh", "", ".odt", ".html", ".c"};
    for (int i = 0; i < kPlain; ++i) {
        std::string path = desktop + "/file" + std::to_string(i) + kinds[i % 8];
        Put(path, i % 8 == 3 ? "#!/bin/sh\necho\n" : "some content of a plain file\n");
        // Remainder 3 is a .sh script, remainder 4 a file without extension: file4 is executable
        // although its content is plain text.
        if (i % 8 == 3 || i % 8 == 4) chmod(path.c_str(), 0755);
    }
    // Both defaults name entries generated above, app1 and app2.
    Put(home + "/.config/mimeapps.list",
        "[Default Applications]\ntext/plain=app1.desktop;\nimage/png=app2.desktop;\n");
    // Floor matches only *.desktop names, so this mixed folder needs its own command over all
    // regular files.
    std::string cmd = "find '" + desktop + "' -type f | xargs cat >/dev/null";
    double floorDesktop = BestMs([&] { (void)std::system(cmd.c_str()); });
    Report("desktop of 500 plain files", BestMs([] { ReloadDesktopFolder(); }), kPlain,
           floorDesktop);
    ReleaseFolderMenus();
    bench::Report("folders", firstFill, "ms");
    // No target is checked here, so slow times do not change the exit code.
    return 0;
}
