// Icons of a menu or taskbar of 200 entries: LoadIconImage of 200 Adwaita
// names at 16 and 32 pixels, twice, against loading the same resolved files
// by path through Imlib2 directly in the same run. Targets: the second pass
// within 1.5 times the direct load, the first at most 50 ms above it.
// ICON_BENCH_LOOKUPS=1 also times the theme look-ups alone.
#include <Imlib2.h>
#include <X11/Xlib.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bench_setup.h"
#include "core/globals.h"
#include "harness/xvfb.h"
#include "widgets/image_factory.h"
#include "widgets/imlib_context.h"
#include "widgets/preset_colors.h"
#include "zorcore/icon_theme.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Names of Adwaita's bitmap icons (not the symbolic ones), in any size
// folder: the look-up picks the nearest size.
std::vector<std::string> AdwaitaNames(size_t count) {
    std::set<std::string> names;
    const std::string base = "/usr/share/icons/Adwaita";
    DIR* top = opendir(base.c_str());
    while (struct dirent* sz = top ? readdir(top) : nullptr) {
        if (sz->d_name[0] == '.') continue;
        std::string sizeDir = base + "/" + sz->d_name;
        DIR* ctxs = opendir(sizeDir.c_str());
        while (struct dirent* ctx = ctxs ? readdir(ctxs) : nullptr) {
            if (ctx->d_name[0] == '.') continue;
            std::string dir = sizeDir + "/" + ctx->d_name;
            DIR* d = opendir(dir.c_str());
            while (struct dirent* e = d ? readdir(d) : nullptr) {
                std::string n = e->d_name;
                if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0 &&
                    n.find("symbolic") == std::string::npos)
                    names.insert(n.substr(0, n.size() - 4));
            }
            if (d) closedir(d);
        }
        if (ctxs) closedir(ctxs);
    }
    if (top) closedir(top);
    std::vector<std::string> v(names.begin(), names.end());
    if (v.size() > count) v.resize(count);
    return v;
}

double LoadAll(const std::vector<std::string>& names, int size) {
    auto t0 = Clock::now();
    for (const auto& n : names)
        ReleaseImage(LoadIconImage(n.c_str(), nullptr, size, nullptr, false));
    return Ms(Clock::now() - t0);
}

double DirectAll(const std::vector<std::string>& paths, int size) {
    auto t0 = Clock::now();
    for (const auto& p : paths) {
        Imlib_Image img = imlib_load_image(p.c_str());
        if (!img) continue;
        imlib_context_set_image(img);
        imlib_image_get_data_for_reading_only();
        Pixmap pm = 0, mask = 0;
        imlib_render_pixmaps_for_whole_image_at_size(&pm, &mask, size, size);
        if (pm) imlib_free_pixmap_and_mask(pm);
        imlib_free_image();
    }
    return Ms(Clock::now() - t0);
}

}  // namespace

int main() {
    harness::Xvfb xvfb({"-screen", "0", "1024x768x24"});
    if (!xvfb.ok()) return 1;
    gDisplay = XOpenDisplay(xvfb.display().c_str());
    if (!gDisplay) return 1;
    gScreen = DefaultScreen(gDisplay);
    gRoot = RootWindow(gDisplay, gScreen);
    gDepth = DefaultDepth(gDisplay, gScreen);
    gVisual = DefaultVisual(gDisplay, gScreen);
    gColormap = DefaultColormap(gDisplay, gScreen);
    AllocNamedColors();
    CreateGCs();
    InitImlibContext();
    setenv("ZOR_ICON_THEME", "Adwaita", 1);
    gIconTheme = ZorIconTheme::current(true);

    std::vector<std::string> names = AdwaitaNames(200);
    if (names.size() < 200) {
        std::printf("icon bench: only %zu Adwaita names found\n", names.size());
        return 1;
    }
    // The files the look-up resolves, for the direct loads.
    std::vector<std::string> paths16, paths32;
    for (const auto& n : names) {
        char path[4096];
        if (gIconTheme->getIcon(n.c_str(), 16, nullptr, path, sizeof path)) paths16.push_back(path);
        if (gIconTheme->getIcon(n.c_str(), 32, nullptr, path, sizeof path)) paths32.push_back(path);
    }
    // The direct loads run first (they meet cold caches); then a fresh theme
    // object, so the first pass of the look-ups pays for reading the theme.
    double direct1 = DirectAll(paths16, 16) + DirectAll(paths32, 32);
    double direct2 = DirectAll(paths16, 16) + DirectAll(paths32, 32);
    imlib_set_cache_size(0);
    imlib_set_cache_size(4 * 1024 * 1024);
    gIconTheme = ZorIconTheme::current(true);
    double first = LoadAll(names, 16) + LoadAll(names, 32);
    if (std::getenv("ICON_BENCH_LOOKUPS")) {
        gIconTheme = ZorIconTheme::current(true);
        auto t0 = Clock::now();
        char path[4096];
        for (int s : {16, 32})
            for (const auto& n : names)
                gIconTheme->getIcon(n.c_str(), s, nullptr, path, sizeof path);
        std::printf("  theme look-ups alone      %8.1f ms\n", Ms(Clock::now() - t0));
    }
    double second = LoadAll(names, 16) + LoadAll(names, 32);
    bool okSecond = second <= 1.5 * direct2;
    bool okFirst = first <= direct1 + 50.0;
    std::printf("icon bench: 200 names at 16 and 32 px\n");
    std::printf("  LoadIconImage first pass  %8.1f ms (target <= direct + 50 ms: %s)\n", first,
                okFirst ? "met" : "MISSED");
    std::printf("  LoadIconImage second pass %8.1f ms (target <= 1.5 x direct: %s)\n", second,
                okSecond ? "met" : "MISSED");
    std::printf("  Imlib2 by path            %8.1f ms first, %.1f ms second\n", direct1, direct2);
    bench::Report("icon", first, "ms");
    FreeGCs();
    XCloseDisplay(gDisplay);
    return okFirst && okSecond ? 0 : 2;
}
