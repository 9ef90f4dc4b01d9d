// Start-up steps after the configuration was read.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/startup_steps.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/inotify_watch.h"
#include "core/log.h"
#include "core/randr_relayout.h"
#include "core/screens.h"
#include "widgets/composite_hints.h"
#include "widgets/icon_size.h"
#include "zorcore.h"

// Runs after the probes and the configuration, either of which may have set the desktop size. With
// a 3840x1080 screen and a 1920x1080 desktop, the areas outside the primary screen are computed.
void SetAreasAtStart() {
    std::fprintf(stderr, "Zor desktop width=%d height=%d after config reading\n", ZorDesktopWidth,
                 ZorDesktopHeight);
    // Tested before the casts below, which would turn a negative size into a huge unsigned one.
    // The two outer areas then keep what they held, empty since OpenDisplay.
    if (ZorDesktopWidth <= 0 || ZorDesktopHeight <= 0) {
        gWorkArea = gScreenRect;
        ZorDesktopWidth = static_cast<int>(gScreenRect.width);
        ZorDesktopHeight = static_cast<int>(gScreenRect.height);
        return;
    }
    ScreenAreas areas = ComputeScreenAreas(
        gScreenRect.width, gScreenRect.height, static_cast<uint32_t>(ZorDesktopWidth),
        static_cast<uint32_t>(ZorDesktopHeight), gAdjacentScreenRect);
    gAreaRightOfPrimary = areas.rightOfPrimary;
    gAreaBelowPrimary = areas.belowPrimary;
}

// The tray size is compared as configured, before any rounding. With a button height of 30, a
// setting of 24 is normalised, while 30 or 48 is dropped for a size derived from TaskbarHeight.
void NormalizeIconSettings() {
    MenuIconSize = NormalizeIconSize(MenuIconSize, "MenuIconSize");
    DesktopIconSize = NormalizeIconSize(DesktopIconSize, "DesktopIconSize");
    IconSize = NormalizeIconSize(IconSize, "IconSize");
    IconSizeSmall = NormalizeIconSize(IconSizeSmall, "IconSizeSmall");
    if (TrayIconSize < TaskbarButtonHeight)
        TrayIconSize = NormalizeIconSize(TrayIconSize, "TrayIconSize");
    else
        TrayIconSize = IconSizeForHeight(TaskbarHeight);
}

// The watches on the start-menu folder and on the mount table have no
// reload of their own: the main loop reads and drops their reports.
static int gStartMenuWatch = -1;
// Inotify numbers its watches from 1, so -1 cannot be mistaken for a real one.
static int gMtabWatch = -1;

static int WatchFolder(int number) { return AddInotifyWatch(GetZorDir(number), kFolderWatchMask); }

// The session's suffix is part of the file name: "apprc" with a suffix "-x" is watched as
// "apprc-x" in the configuration folder. GatherSessionFacts must have run before.
static int WatchConfigFile(const char* name) {
    const char* dir = GetZorDir(ZOR_DIR_CONFIG);
    std::string path =
        std::string(dir ? dir : "") + "/" + name + (gConfigSuffix ? gConfigSuffix : "");
    return AddInotifyWatch(path.c_str(), kFolderWatchMask);
}

// The clipboard manager needs the descriptor only when both of its settings are on. It can
// therefore be opened with UseInotify off, and then no folder or file is watched here.
void StartInotifyWatches() {
    if (!UseInotify && !(UseClipboardManager && UseClipboardManagerMAC)) return;
    // Close-on-exec: the programs started from here have no use for it.
    gInotifyFd = inotify_init1(IN_CLOEXEC);
    if (gInotifyFd < 0) {
        LogMessage("inotify_init() error.");
        // Both users of the descriptor are switched off, so that later code does not count on one
        // that was never opened.
        UseInotify = false;
        UseClipboardManagerMAC = false;
        return;
    }
    if (!UseInotify) return;
    gStartMenuWatch = WatchFolder(ZOR_DIR_STARTMENU);
    gApplicationsWatch = AddInotifyWatch("/usr/share/applications", kFolderWatchMask);
    gDesktopWatch = WatchFolder(ZOR_DIR_DESKTOP);
    gToolbarWatch = WatchFolder(ZOR_DIR_TOOLBAR);
    gMtabWatch = AddInotifyWatch("/etc/mtab", kFolderWatchMask);
    gTrashWatch = WatchFolder(ZOR_DIR_TRASH);
    gAppRcWatch = WatchConfigFile("apprc");
    gKeysRcWatch = WatchConfigFile("keyshortcutrc");
}
