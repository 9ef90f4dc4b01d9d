/*
 * Switches all mouse operations on or off and refreshes the tray for its three size numbers. The
 * switch keeps its state in AllMouseOps, mirrors it on the toolbar buttons and renews the button
 * grabs when it is turned on.
 */
#include "functions/mouse_tray_functions.h"

#include <cstring>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/globals.h"
#include "functions/function_numbers.h"
#include "shell/quick_launch.h"
#include "shell/taskbar.h"
#include "wm/focus_manager.h"
#include "wm/lumo.h"

int gTrayColumnLimit = 0;
int gTrayRowLimit = 0;

namespace {

// A quick-launch item that runs the switch, by number or through the FIFO
// tool's command line.
bool TogglesMouseOps(const MenuItem* item) {
    if (!item) return false;
    if (item->function == ZORWM_TOGGLE_ALL_MOUSE_OPS) return true;
    // The trailing space is part of the match, so a longer name that merely starts the same way
    // does not count.
    return item->exec && std::strstr(item->exec, "TOGGLE_ALL_MOUSE_OPS ") != nullptr;
}

void ToggleAllMouseOps() {
    AllMouseOps = !AllMouseOps;
    for (ListNode<ToolbarButton>* n = gToolbarButtons.head; n && n->item; n = n->next) {
        ToolbarButton* b = n->item;
        if (!TogglesMouseOps(b->item)) continue;
        b->heldDown = AllMouseOps;
        b->Draw();
    }
    if (!AllMouseOps) return;
    // Only the head of the focus manager's mapped list is grabbed again, and not when it is the
    // desktop.
    Lumo* recent = gFocusMgr.mapped.head ? gFocusMgr.mapped.head->item : nullptr;
    if (recent && recent != gRootLumo) recent->GrabButtons();
}

// Without limits the tray always shows all it needs: nothing to expand or
// shrink.
void ChangeTray() {
    // One limit is enough: 0 columns with 2 rows goes on.
    if (!gTaskbar || (gTrayColumnLimit < 1 && gTrayRowLimit < 1)) return;
    gTaskbar->LayoutTray(true);
    gTaskbar->ArrangeButtons(true, false, false);
}

}  // namespace

int ExecMouseTrayFunction(uint32_t number) {
    switch (number) {
        case ZORWM_TOGGLE_ALL_MOUSE_OPS:
            ToggleAllMouseOps();
            return 1;
        case ZORWM_TRAY_EXPAND:
        case ZORWM_TRAY_SHRINK:
        case ZORWM_TRAY_TOGGLE:
            ChangeTray();
            return 1;
        default:
            return -1;
    }
}
