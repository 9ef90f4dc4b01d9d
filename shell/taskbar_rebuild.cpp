/*
 * Carries a thickness change through in two steps: the new sizes are stored at once, and a timer
 * callback later applies the decoration theme again and steps the fonts. The saved icon size links
 * the two, both as the starting point for the font step and as the sign that a rebuild is queued.
 * Taking the bar down and putting it up form a pair that must share one TaskbarKeep, which owns
 * the clock format in between.
 */
#include "shell/taskbar_rebuild.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "config/taskbar_base_sizes.h"
#include "config/variables.h"
#include "core/callback.h"
#include "core/globals.h"
#include "core/run_function.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "shell/taskbar_height.h"
#include "shell/taskbar_sizes.h"
#include "widgets/icon_size.h"
#include "wm/desktop.h"
#include "wm/lumo.h"

namespace {

// The icon size in force when the first of the thickness changes that one
// rebuild serves came; -1 while no rebuild is queued.
int gIconSizeBeforeRebuild = -1;

// Runs from the main loop: nothing of the bar that asked is on the stack.
void RebuildForHeight() {
    if (TaskbarDragRunning()) {
        // Served by the drag's loop: the bar must outlive the drag.
        if (gTimer) gTimer->SetTimeout(50, new GlobalCallback(RebuildForHeight));
        // Leaves the saved icon size set, so changes made in the meantime still join this rebuild.
        return;
    }
    const int from = gIconSizeBeforeRebuild;
    // Cleared before the settings are applied, so that a thickness change arriving during that
    // work can queue a rebuild of its own.
    gIconSizeBeforeRebuild = -1;
    // A copy, so the value handed over does not point into the setting being applied.
    const std::string theme = DecorTheme ? DecorTheme : "";
    ApplyValue("DecorTheme", theme.c_str());
    const int step = from > 0 ? TaskbarFontStep(from, IconSizeForHeight(TaskbarHeight - 5)) : 0;
    if (step != 0 && TaskbarFontsAutoResize) {
        const std::string fonts =
            JoinTaskbarFonts(TaskbarFont, TaskbarBoldFont, TaskbarClockFont, UseBoldFont, step);
        ApplyValue("TaskbarAll3Fonts", fonts.c_str());
    }
}

}  // namespace

void TakeDownTaskbar(TaskbarKeep* keep) {
    if (gRootLumo && gRootLumo->taskbarButton) {
        delete gRootLumo->taskbarButton;
        gRootLumo->taskbarButton = nullptr;
    }
    if (gDisplay) {
        XErrorTrap trap;
        for (ListNode<Lumo>* n = gDesktop.windows.head; n && n->item; n = n->next) {
            TaskbarButton* b = n->item->taskbarButton;
            if (n->item == gRootLumo || !b || !b->window) continue;
            // X destroys child windows along with their parent, so the buttons must leave the bar
            // before it is deleted. The stored parent is changed to match.
            XReparentWindow(gDisplay, b->window, gRoot, -300, -300);
            b->parent = gRoot;
        }
    }
    if (!gTaskbar) return;
    if (keep) {
        keep->clockFormat = gTaskbar->clockFormat;
        // The old bar gives up the string before it is deleted, so only keep holds it.
        gTaskbar->clockFormat = nullptr;
    }
    delete gTaskbar;
    gTaskbar = nullptr;
}

void PutUpTaskbar(TaskbarKeep* keep) {
    if (UseTaskbar) RecreateTaskbar();
    if (!keep || !keep->clockFormat) return;
    if (gTaskbar) {
        // The new bar's own format is freed before the kept one replaces it. If no bar was made,
        // the kept string is freed instead, so it is neither leaked nor owned twice.
        std::free(gTaskbar->clockFormat);
        gTaskbar->clockFormat = keep->clockFormat;
    } else {
        std::free(keep->clockFormat);
    }
    keep->clockFormat = nullptr;
}

void RefreshTaskButton(Lumo* lumo) {
    TaskbarButton* b = lumo ? lumo->taskbarButton : nullptr;
    if (!b || lumo == gRootLumo) return;
    b->UpdateIcon();
    b->ApplyShape();
    b->Draw();
    lumo->DrawCtrlButton();
}

// Ignores values outside the range. A thickness of 40 gives buttons of 36 and an icon size worked
// out from 35.
void ApplyTaskbarHeight(int h) {
    if (h < 21 || h > 280) return;
    const int icon = IconSizeForHeight(h - 5);
    if (TaskbarRows == 0) TaskbarRows = 1;
    gBaseTaskbarHeight = h;
    gBaseTaskbarButtonHeight = h - 4;
    TaskbarHeight = h;
    TaskbarButtonHeight = h - 4;
    gTaskbarHeightChanged = true;
    TrayIconSize = icon;
    InitTraySizes();
    // Checked only after the sizes are stored, so later changes still count while the first one's
    // icon size is kept. The font step then covers the whole change, not just the last part.
    if (gIconSizeBeforeRebuild >= 0 || !gTimer) return;  // one rebuild serves them all
    gIconSizeBeforeRebuild = gTaskButtonIconSize;
    gTimer->SetTimeout(0, new GlobalCallback(RebuildForHeight));
}
