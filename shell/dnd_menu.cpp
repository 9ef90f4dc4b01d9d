/*
 * Keeps one pending drop from the time the menu is shown until an item is chosen. SetDrop fills
 * the state, ExecFunction turns the chosen function into an Xdnd action and hands copies of the
 * state to DropUris, and ClearDrop or ForgetRecord empties it.
 */
#include "shell/dnd_menu.h"

#include <cstring>

#include "core/function_numbers.h"
#include "core/launch_helpers.h"
#include "core/run_function.h"
#include "shell/drop_uris.h"
#include "wm/atoms.h"
#include "zorcore/dirs.h"

DndMenu::~DndMenu() { ClearDrop(); }

void DndMenu::SetDrop(const std::string& text, Atom action, Window window, const char* folder,
                      MenuItem* record, unsigned flag) {
    ClearDrop();
    hasDrop_ = true;
    text_ = text;
    action_ = action;
    window_ = window;
    // The flag tells a null folder from an empty one, so that ExecFunction can pass null on again.
    hasFolder_ = folder != nullptr;
    folder_ = folder ? folder : "";
    record_ = record;
    flag_ = flag;
}

void DndMenu::ClearDrop() {
    hasDrop_ = false;
    std::string().swap(text_);
    action_ = None;
    window_ = None;
    std::string().swap(folder_);
    hasFolder_ = false;
    record_ = nullptr;
    flag_ = 0;
}

void DndMenu::ForgetRecord(const MenuItem* record) {
    // Only addresses are compared. Forgetting the drop keeps DropUris from getting a pointer to a
    // record that is gone.
    if (hasDrop_ && record && record_ == record) ClearDrop();
}

int DndMenu::ExecFunction(int function, int) {
    Atom action = None;
    switch (function) {
        case ZORWM_DND_COPY:
            action = XA_XdndActionCopy;
            break;
        case ZORWM_DND_MOVE:
            action = XA_XdndActionMove;
            break;
        case ZORWM_DND_LINK:
            action = XA_XdndActionLink;
            break;
        case ZORWM_DND_CANCEL:
            ClearDrop();
            return 1;
        default:
            return 1;
    }
    // Without a pending drop the choice still counts as handled.
    if (!hasDrop_) return 1;
    // DropUris clears the pending drop: it works on copies.
    const std::string text = text_, folder = folder_;
    const bool hasFolder = hasFolder_;
    const Window window = window_;
    MenuItem* record = record_;
    const char* startMenu = GetZorDir(ZOR_DIR_STARTMENU);
    const char* desktop = GetZorDir(ZOR_DIR_DESKTOP);
    const bool startMenuMove = action == XA_XdndActionMove && startMenu && *startMenu &&
                               text.find(startMenu) != std::string::npos;
    DropUris(text, action, window, hasFolder ? folder.c_str() : nullptr, record, false, true);
    const bool desktopInvolved =
        desktop && *desktop &&
        (text.find(desktop) != std::string::npos || folder.find(desktop) != std::string::npos);
    // A move out of the start menu takes precedence: its update runs instead of the screen
    // refresh, even when the desktop is involved too.
    if (startMenuMove)
        RunFunction(ZORWM_UPDATE_STARTMENU);
    else if (desktopInvolved)
        RefreshScreen();
    return 1;
}
