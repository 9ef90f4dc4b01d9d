// The start menu's functions: the built-in start menu or the start panel
// (Shift chooses the other one), and the switch between them with its
// quick-launch entry, sort order, start button, autostart and theme value.
#include "functions/start_menu_functions.h"

#include <X11/keysym.h>
#include <dbus/dbus.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/folder_loaders.h"
#include "config/ini_file.h"
#include "config/variables.h"
#include "core/atomic_file.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/folder_checks.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/screens.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "shell/icon.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/start_button.h"
#include "shell/start_menu.h"
#include "shell/taskbar.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/dirs.h"
#include "zorcore/strings.h"
#include "zordbus.h"

namespace {

const char kStartPanelBusName[] = "local.zor.StartPanel";

struct PanelPlace {
    bool given = false;
    int x = 0, y = 0, code = 0;
};

PanelPlace TaskbarPlace() {
    PanelPlace p;
    if (!UseTaskbar || !gTaskbar) return p;
    const Rect& r = gTaskbar->CurrentRect();
    p.given = true;
    switch (gTaskbar->position) {
        case 1:
            p = {true, 0, static_cast<int>(r.height), 0};
            break;
        case 2:
            p = {true, static_cast<int>(r.width), 0, 0};
            break;
        case 3: {
            const int sw =
                static_cast<int>(gRootLumo ? gRootLumo->frameRect.width : gScreenRect.width);
            p = {true, sw - static_cast<int>(r.width), 0, 1};
            break;
        }
        default:
            p = {true, 0, r.y, 3};
            break;
    }
    return p;
}

// The start panel as a program; false when it cannot start.
bool StartPanelProgram(const PanelPlace& place) {
    char command[128] = "vud-iradi-dezed";
    if (place.given)
        std::snprintf(command, sizeof command, "vud-iradi-dezed --toggle -x %d -y %d -p %d",
                      place.x, place.y, place.code);
    return ExecCommand(command, nullptr, true, false) > 0;
}

void PopupBuiltinStartMenu(bool wasMapped) {
    if (gStartMenu && wasMapped) {
        gStartMenu->Hide();
        return;
    }
    if (gStartMenu)
        CheckStartMenuDirs(false);
    else
        gStartMenu = CreateStartMenu();
    if (!gStartMenu) return;
    if (gSelectedIcons.count > 0) gSelectedIcons.Clear(false, false);
    HideAllMenus(false, false);
    HideAllTooltips();
    gStartMenu->Popup();
}

struct PanelRequest {
    PanelPlace place;
    bool wasMapped;
};

// The start panel's answer on the bus; without a true one the panel is
// started as a program, and failing that the built-in menu shows.
void OnPanelReply(int rc, DBusMessage* reply, void* data) {
    auto* request = static_cast<PanelRequest*>(data);
    ClearBusyState();
    if (rc == 0 && reply && zor_dbus_read_result_boolean(reply) > 0) {
        gStartPanelViaDBus = 1;
    } else {
        LogMessage("Failed (err=%d) dbus call to %s, normal fork/exec will be done", rc,
                   kStartPanelBusName);
        gStartPanelViaDBus = 0;
        // The screen may have been locked while the call was under way: the
        // menu then stays closed.
        if (!StartPanelProgram(request->place) && !IsScreenLocked())
            PopupBuiltinStartMenu(request->wasMapped);
    }
    delete request;
}

// The start panel: over the session bus while it answers there, else as a
// program. False when neither can be tried; the bus's answer is not waited
// for (what follows a failed call runs when its answer comes).
bool ToggleStartPanel(bool wasMapped) {
    const PanelPlace place = TaskbarPlace();
    if (gStartPanelViaDBus != 0) {
        char arg[64] = "toggle";
        if (place.given)
            std::snprintf(arg, sizeof arg, "toggle %d %d %d", place.x, place.y, place.code);
        const char* text = arg;
        SetRootCursor(kBusyCursor);
        liblazy_dbus_session_send_method_call_async(
            kStartPanelBusName, "/Panel", "local.Panel", "PanelCall", 500, OnPanelReply,
            new PanelRequest{place, wasMapped}, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
        return true;
    }
    return StartPanelProgram(place);
}

void PopupStartMenu() {
    const bool wasMapped = gStartMenu && gStartMenu->shown;
    HideAllMenus(false, false);
    HideAllTooltips();
    bool builtin = UseStartButton;
    if (IsEitherKeyDown(XK_Shift_L, XK_Shift_R)) builtin = !builtin;
    if (!builtin && gHaveStartPanel && ToggleStartPanel(wasMapped)) return;
    PopupBuiltinStartMenu(wasMapped);
}

std::string SystemFile(const char* name) {
    const char* system = GetZorDir(ZOR_DIR_SYSTEM);
    return std::string(system ? system : "") + "/toolbar/" + name;
}

bool CopyFile(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    std::fclose(in);
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && ok;
}

// The quick-launch entry of the start panel is hidden while the start
// button is used.
void UpdateStartEntry(const std::string& folder) {
    const std::string path = folder + "/start.desktop";
    ZorDesktopEntry entry(path.c_str());
    if (entry.isLoaded() && entry.isValid()) {
        entry.setHidden(UseStartButton);
        entry.save();
        return;
    }
    if (UseStartButton) return;
    if (!CopyFile(SystemFile("start.desktop"), path)) return;
    ZorDesktopEntry copy(path.c_str());
    if (!copy.load()) return;
    copy.setHidden(false);
    copy.save();
}

// The start panel's entry leads the quick-launch sort order.
void PutStartEntryFirst(const std::string& folder) {
    const std::string path = folder + "/.directory";
    {
        ZorDesktopEntry probe(path.c_str());
        if (!(probe.isLoaded() && probe.isValid())) CopyFile(SystemFile(".directory"), path);
    }
    ZorDesktopEntry dir(path.c_str());
    if (!dir.load()) return;
    List<char> order;
    dir.getSortOrder(&order);
    if (order.head && order.head->item && std::strcmp(order.head->item, "start.desktop") == 0) {
        order.Clear(true, true);
        return;
    }
    for (ListNode<char>* n = order.head; n && n->item; n = n->next) {
        if (std::strcmp(n->item, "start.desktop") == 0) {
            char* item = n->item;
            order.Remove(item);
            delete[] item;
            break;
        }
    }
    char* first = new char[sizeof "start.desktop"];
    std::memcpy(first, "start.desktop", sizeof "start.desktop");
    order.InsertHead(first);
    dir.setSortOrder(&order);
    dir.save();
    order.Clear(true, true);
}

void WriteThemeValue() {
    const char* themeDir = GetZorDir(ZOR_DIR_THEME);
    const std::string path = std::string(themeDir ? themeDir : "") + "/current.themerc" +
                             (gConfigSuffix ? gConfigSuffix : "");
    CSimpleIniA ini;
    if (!LoadIniFile(&ini, path.c_str())) {
        LogMessage("Can't open %s", path.c_str());
        return;
    }
    ini.SetValue("Variables", "UseStartButton", UseStartButton ? "true" : "false");
    std::string text;
    if (ini.Save(text) < 0 || !WriteFileAtomically(path, text))
        LogMessage("Can't save in %s", path.c_str());
}

// The start button in the root window's task-button slot, and its removal.
void CreateStartButton() {
    if (!gRootLumo || gRootLumo->taskbarButton) return;
    gRootLumo->taskbarButton = new StartButton(gRootLumo, CalcStartButtonWidth(), true);
    gRootLumo->taskbarButton->Map();
}

void DeleteStartButton() {
    if (!gRootLumo) return;
    delete gRootLumo->taskbarButton;
    gRootLumo->taskbarButton = nullptr;
}

void ToggleStartButton() {
    UseStartButton = !UseStartButton;
    const char* toolbar = GetZorDir(ZOR_DIR_TOOLBAR);
    const std::string folder = toolbar ? toolbar : "";
    if (!folder.empty()) {
        UpdateStartEntry(folder);
        if (!UseStartButton) PutStartEntryFirst(folder);
    }
    if (gTaskbar) {
        if (UseStartButton)
            CreateStartButton();
        else
            DeleteStartButton();
        ExecFunction(ZORWM_UPDATE_TOOLBAR);
    }
    const bool enabled = autostartEnabled("vud-iradi-dezed.desktop") > 0;
    if (UseStartButton && enabled) enableAutostart("vud-iradi-dezed.desktop", false);
    if (!UseStartButton && !enabled) enableAutostart("vud-iradi-dezed.desktop", true);
    WriteThemeValue();
}

}  // namespace

int ExecStartMenuFunction(uint32_t n) {
    if (n == ZORWM_POPUP_START_MENU) {
        PopupStartMenu();
        return 1;
    }
    if (n == ZORWM_TOGGLE_START_MENU) {
        ToggleStartButton();
        return 1;
    }
    return -1;
}
