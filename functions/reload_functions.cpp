#include "functions/reload_functions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "config/app_attributes.h"
#include "config/folder_loaders.h"
#include "config/load_config.h"
#include "config/menu_item.h"
#include "config/restore_rc_file.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/clock_reference.h"
#include "core/env_vars.h"
#include "core/folder_reload.h"
#include "core/globals.h"
#include "core/inotify_watch.h"
#include "core/log.h"
#include "core/timer.h"
#include "functions/function_numbers.h"
#include "services/network_home.h"
#include "services/screen_saver.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"

time_t gAppRcTime = 0;

namespace {

// The busy cursor for the length of a reload.
class BusyCursor {
public:
    BusyCursor() { SetRootCursor(kBusyCursor); }
    ~BusyCursor() { SetRootCursor(kArrowCursor); }
};

void ReloadRecents() {
    if (!gRecentsItems) return;
    BusyCursor busy;
    if (gStartMenu) gStartMenu->Hide();
    MenuItem* old = gRecentsItems->children;
    gRecentsItems->children = nullptr;
    LoadRecents();
    if (gStartMenu) gStartMenu->UpdateRecentsMenu();
    PruneMenuItems(old, 0);
}

// The periodic callbacks of the main queue that are queued anew after the
// clock changed (their intervals start again from the new time).
void ForgetPeriodicCallbacks() {
    if (gFolderChecksTimer) gTimer->ResetTimeout(new GlobalCallback(gFolderChecksTimer));
    gTimer->ResetTimeout(new GlobalCallback(CheckCifsHome));
    if (gTaskbar) gTimer->ResetTimeout(new Callback<Taskbar>(gTaskbar, &Taskbar::OnClockTimer));
    gTimer->ResetTimeout(new Callback<Desktop>(&gDesktop, &Desktop::NextWallPaper));
}

void QueuePeriodicCallbacks() {
    if (gTaskbar) gTimer->SetTimeout(1000, new Callback<Taskbar>(gTaskbar, &Taskbar::OnClockTimer));
    if (CheckDirDelay > 0 && gFolderChecksTimer)
        gTimer->SetTimeout(static_cast<uint64_t>(CheckDirDelay) * 1000,
                           new GlobalCallback(gFolderChecksTimer));
    if (WallPaperPeriod > 0)
        gTimer->SetTimeout(static_cast<uint64_t>(WallPaperPeriod) * 60000,
                           new Callback<Desktop>(&gDesktop, &Desktop::NextWallPaper));
    if (gCifsCheckInterval > 0)
        gTimer->SetTimeout(static_cast<uint64_t>(gCifsCheckInterval) * 1000,
                           new GlobalCallback(CheckCifsHome));
}

// Wall clock less the monotonic clock, in microseconds: a step of the system
// time changes it by the step. Taken when the program starts and at every
// clock update. Whole seconds of the two clocks would differ by one at
// random, depending on where in a second each was read.
int64_t ClockOffset() {
    struct timespec wall, mono;
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    return (static_cast<int64_t>(wall.tv_sec) - static_cast<int64_t>(mono.tv_sec)) * 1000000 +
           (static_cast<int64_t>(wall.tv_nsec) - static_cast<int64_t>(mono.tv_nsec)) / 1000;
}
int64_t gClockOffset = ClockOffset();

// The step of the wall clock since the last update, in whole seconds
// (rounded; the slewing of a time daemon stays below one), by which the
// queued callbacks (kept in wall-clock time) move. The main loop moves them
// itself for a step back that it has already seen (its reference is then no
// longer ahead of the clock), so that step is not applied twice.
int64_t ClockStep(time_t now) {
    const int64_t offset = ClockOffset();
    const int64_t micro = offset - gClockOffset;
    gClockOffset = offset;
    int64_t step = (micro >= 0 ? micro + 500000 : micro - 500000) / 1000000;
    if (step < 0 && gReferenceTime <= now) step = 0;
    return step;
}

int UpdateClock() {
    if (gScreenSaver && gScreenSaver->GetLocker()) {
        LogMessage("Ignored attempt to change system time during screen locked!");
        return 0;
    }
    BusyCursor busy;
    const bool hadTZ = getenv("TZ") != nullptr;
    if (gTimer) ForgetPeriodicCallbacks();
    const bool hadSaver = gScreenSaver != nullptr;
    delete gScreenSaver;
    gScreenSaver = nullptr;
    if (!hadTZ) {
        std::string zone = SystemTimeZone();
        if (!zone.empty()) SetEnvVar("TZ", zone.c_str(), true, false);
    }
    const time_t now = time(nullptr);
    struct tm local;
    tzset();
    localtime_r(&now, &local);
    // Every other callback (menu and tooltip delays, time-outs of the
    // session) keeps its remaining delay on the new clock.
    const int64_t step = ClockStep(now);
    if (gTimer && step) gTimer->ShiftTimeouts(step);
    gReferenceTime = now;
    gCurrentTime = now;
    if (hadSaver && ScreenSaver && *ScreenSaver)
        gScreenSaver = new class ScreenSaver(ScreenSaver, ScreenSaverDelay);
    if (gTimer) QueuePeriodicCallbacks();
    if (!hadTZ && getenv("TZ")) UnsetEnvVar("TZ", false);
    return 1;
}

void ReloadAppAttributes() {
    if (gSkipAppRcReload) return;
    gSkipAppRcReload = true;
    BusyCursor busy;
    char path[4096];
    const char* dir = GetZorDir(ZOR_DIR_CONFIG);
    std::snprintf(path, sizeof path, "%s/apprc%s", dir ? dir : "",
                  gConfigSuffix ? gConfigSuffix : "");
    struct stat st;
    if (stat(path, &st) != 0) {
        ClearAppAttributes(true);
        gAppRcTime = time(nullptr);
    } else if (st.st_mtime > gAppRcTime) {
        ClearAppAttributes(true);
        if (ParseRcFile(path) != 0) {
            LogMessage("Can't reload/parse %s.", path);
            if (RestoreRcFile(path))
                LogMessage("File %s restored.", path);
            else
                LogMessage("Can't restore %s.", path);
        }
        gAppRcTime = st.st_mtime;
    } else {
        gAppRcTime = st.st_mtime;
    }
    SetNetSupported();
    gSkipAppRcReload = false;
}

}  // namespace

std::string SystemTimeZone() {
    std::ifstream in("/etc/timezone");
    std::string zone;
    if (in && std::getline(in, zone)) {
        while (!zone.empty() && (zone.back() == ' ' || zone.back() == '\r')) zone.pop_back();
        if (!zone.empty()) return zone;
    }
    char link[4096];
    ssize_t n = readlink("/etc/localtime", link, sizeof link - 1);
    if (n <= 0) return "";
    link[n] = '\0';
    const char* at = std::strstr(link, "zoneinfo/");
    return at ? std::string(at + 9) : std::string();
}

int ExecReloadFunction(uint32_t number) {
    switch (number) {
        case ZORWM_UPDATE_RECENTSMENU:
            ReloadRecents();
            return 1;
        case ZORWM_UPDATE_CLOCK:
            return UpdateClock();
        case ZORWM_UPDATE_WINPROP:
            ReloadAppAttributes();
            return 1;
        case ZORWM_CURSOR_WAIT:
            SetRootCursor(kBusyCursor);
            return 1;
        case ZORWM_CURSOR_SYS:
            SetRootCursor(kArrowCursor);
            return 1;
        default:
            return -1;
    }
}
