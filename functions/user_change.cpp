// Change of user: a second session on a new console through the display
// manager, an existing display-manager session, or a nested X server with a
// local or remote login screen.
#include "functions/user_change.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/globals.h"
#include "core/list.h"
#include "core/log.h"
#include "core/regular_file.h"
#include "core/spawn.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/session_functions.h"
#include "widgets/choice_dialog.h"
#include "widgets/confirm_dialog.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zorcore/messages.h"
#include "zorcore/paths.h"
#include "zorcore/session.h"

namespace {

const char kXnest[] = "/usr/bin/Xnest";
const char kXephyr[] = "/usr/bin/Xephyr";
const char kDmConfig[] = "/etc/X11/var-uv/var-uvrc";

// Found once per run.
bool gServersProbed = false;
bool gHaveXnest = false;
bool gHaveXephyr = false;
bool gRemoteLoginProbed = false;
bool gRemoteLoginAllowed = false;
int gOwnAddressCount = -1;  // -1 not asked yet
// Offset from 100 + own display at which the next search starts. It moves on after each successful
// start, so two servers started in quick succession get different numbers even if the first has
// not made its socket yet.
int gNestedSessionCounter = 0;

enum Target { kNone = 0, kConsole = 1, kNestedLocal = 2, kNestedRemote = 3 };

// The result holds for the rest of the run, so a server installed later is noticed only after a
// restart.
void ProbeNestedServers() {
    if (gServersProbed) return;
    gServersProbed = true;
    gHaveXnest = access(kXnest, F_OK) == 0;
    gHaveXephyr = access(kXephyr, F_OK) == 0;
}

int CountOwnAddresses(bool all) {
    List<char> addresses;
    int n = GetIPAddrList(&addresses, all);
    addresses.Clear(true, true);
    return n;
}

// The configuration is read once, but the address count is asked again on each call while it is
// not positive, so a network that comes up later is still found. A positive count is kept.
void ProbeRemoteLogin() {
    if (!gRemoteLoginProbed) {
        gRemoteLoginProbed = true;
        gRemoteLoginAllowed = RemoteLoginAllowedBy(kDmConfig);
    }
    if (gOwnAddressCount <= 0) {
        gOwnAddressCount = CountOwnAddresses(true);
        if (gOwnAddressCount == 0) {
            LogMessage("Can't get own real IP address list");
            gOwnAddressCount = -1;
        }
    }
}

// The session dialog: the fixed targets first, then the display manager's
// sessions. Returns the target, or kNone; *session gets a chosen session.
Target AskTarget(const std::string& consoleText, std::string* session) {
    // texts and fixed grow in step for the fixed targets, so entry i of one belongs to entry i of
    // the other. Sessions are appended to texts alone and must come after them.
    std::vector<std::string> texts;
    std::vector<Target> fixed;
    texts.push_back(GetZorWMMessage(14, "Standalone (Ctrl+Alt+F7-11)"));
    fixed.push_back(kConsole);
    if (gHaveXnest || gHaveXephyr) {
        texts.push_back(GetZorWMMessage(15, "Nested, i.e. in nested window"));
        fixed.push_back(kNestedLocal);
        if (gOwnAddressCount == 1 && gRemoteLoginAllowed) {
            texts.push_back(GetZorWMMessage(16, "Remote login in nested window"));
            fixed.push_back(kNestedRemote);
        }
    }
    // Entries with a '*' or without ",vt" are left out. The console text and a blank are put in
    // front for display, and ActivateSession cuts the console text off again.
    List<char> sessions;
    GetDMSessionsList(&sessions);
    for (ListNode<char>* n = sessions.head; n && n->item; n = n->next)
        if (!std::strchr(n->item, '*') && std::strstr(n->item, ",vt"))
            texts.push_back(consoleText + " " + n->item);
    sessions.Clear(true, true);

    // These pointers borrow from texts, which must not change until the dialog has returned.
    std::vector<const char*> items;
    for (const std::string& t : texts) items.push_back(t.c_str());
    const char* icon[] = {"system-switch-user"};
    int choice = RunChoiceDialog(GetZorWMMessage(13, "Session type"), items.data(), nullptr,
                                 static_cast<int>(items.size()), icon, "Actions", 48);
    // Choices count from 1. With all three fixed targets offered, choice 2 gives fixed[1], the
    // local nested session, and choice 4 gives texts[3], the first listed session.
    if (choice <= 0 || choice > static_cast<int>(items.size())) return kNone;
    if (choice <= static_cast<int>(fixed.size())) return fixed[choice - 1];
    *session = texts[choice - 1];
    // kNone with a filled *session means a session was chosen; with an empty one the dialog was
    // left without a choice. ChangeUser tells them apart by the string.
    return kNone;
}

void ActivateSession(const std::string& item, const std::string& consoleText) {
    // The lower bound keeps substr from throwing when the item is shorter than the console text.
    std::string rest = item.substr(std::min(item.size(), consoleText.size()));
    char* field = GetNthField(rest.c_str(), 1, ",");
    if (field && *field) {
        std::string line = std::string("activate ") + field + "\n";
        SendCommandToDM(gDisplay, line.c_str());
    }
    std::free(field);
}

// The lock runs only when the display manager took the reserve command and the setting asks for
// it. LockerTTYLock is off just while the lock function is called, then gets its former value
// back.
void NewConsoleSession() {
    if (!SendCommandToDM(gDisplay, "reserve\n") || !LockScreenWhenSwitch) return;
    bool ttyLock = LockerTTYLock;
    LockerTTYLock = false;
    ExecFunction(ZORWM_LOCK);
    LockerTTYLock = ttyLock;
}

// A single address is taken without asking. False stands both for no address and for a dialog left
// without a choice.
bool PickRemoteAddress(std::string* address) {
    List<char> list;
    int n = GetIPAddrList(&list, false);
    std::vector<std::string> addresses;
    for (ListNode<char>* node = list.head; node && node->item; node = node->next)
        addresses.emplace_back(node->item);
    list.Clear(true, true);
    if (n <= 0 || addresses.empty()) return false;
    if (addresses.size() == 1) {
        *address = addresses[0];
        return true;
    }
    std::vector<const char*> items;
    for (const std::string& a : addresses) items.push_back(a.c_str());
    int choice = RunChoiceDialog(GetZorWMMessage(75, "Select your IP:"), items.data(), nullptr,
                                 static_cast<int>(items.size()), nullptr, nullptr, 48);
    if (choice < 1 || choice > static_cast<int>(items.size())) return false;
    *address = addresses[choice - 1];
    return true;
}

void NestedSession(Target target, int ownDisplay) {
    int W = gRootLumo ? static_cast<int>(gRootLumo->frameRect.width) : 0;
    int H = gRootLumo ? static_cast<int>(gRootLumo->frameRect.height) : 0;
    if (W <= 0 || H <= 0) {
        W = DisplayWidth(gDisplay, gScreen);
        H = DisplayHeight(gDisplay, gScreen);
    }
    // The window gets the root size divided by 1.1: 1920x1080 gives 1745x981, the fractions being
    // cut.
    int w = static_cast<int>(W / 1.1), h = static_cast<int>(H / 1.1);
    if (w > W) w = W - 20;
    if (h > H) h = H - 20;
    // The minimum is applied last and wins over the screen size: a 320x240 screen gives 290x218,
    // which becomes 400x300.
    if (w < 400) w = 400;
    if (h < 300) h = 300;

    // A local login queries the display manager on this machine through loopback. Only the remote
    // target replaces the address.
    std::string address = "127.0.0.1";
    if (target == kNestedRemote && !PickRemoteAddress(&address)) {
        ShowErrorDialog(GetZorWMMessage(76, "Can't get IP address"));
        return;
    }
    int display = FreeNestedDisplay(ownDisplay, &gNestedSessionCounter);
    if (display < 0) {
        ShowErrorDialog(GetZorWMMessage(
            97, "Too many opened X sessions. Check .X1**-lock and .X11-unix/X1** in /tmp"));
        return;
    }
    // Xephyr is preferred when both servers are installed, and the extra arguments must be those
    // of the same server.
    std::vector<std::string> args =
        NestedServerArguments(gHaveXephyr, target == kNestedLocal, address, w, h, display,
                              ownDisplay, gHaveXephyr ? XephyrArgs : XnestArgs);
    // argv points into the strings of args, so args has to stay unchanged until SpawnProgram
    // returns. The null entry ends the vector.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_t pid = SpawnProgram(argv.data());
    gLastLaunchPid = pid > 0 ? pid : 0;
    // A failed start leaves the counter alone, so the next attempt tries the same display number
    // first.
    if (pid >= 1) ++gNestedSessionCounter;
    SetRootCursor(kArrowCursor);
}

}  // namespace

bool RemoteLoginAllowedBy(const char* configPath) {
    FILE* f = OpenRegularFile(configPath, kMaxSettingsFileBytes, "settings file");
    if (!f) return false;
    bool allowed = true;
    char piece[255];
    while (std::fgets(piece, sizeof piece, f)) {
        // Only a '#' in the first column makes a comment; an indented one is still searched.
        if (piece[0] == '#') continue;
        const char* key = std::strstr(piece, "LoginMode");
        // 9 is the length of "LoginMode". The '=' must follow it and "LocalOnly" must follow the
        // '=', as in "LoginMode=LocalOnly"; one such line settles the answer.
        const char* eq = key ? std::strchr(key + 9, '=') : nullptr;
        if (eq && std::strstr(eq + 1, "LocalOnly")) {
            allowed = false;
            break;
        }
    }
    std::fclose(f);
    return allowed;
}

// With own display 0 and counter 0 the search tries :100, then :101 and so on up to :198. The
// counter is left at the number found; the caller moves it past once the server has started.
int FreeNestedDisplay(int ownDisplay, int* counter) {
    for (;;) {
        if (*counter > 98) {
            *counter = 0;
            return -1;
        }
        int d = 100 + ownDisplay + *counter;
        char socketPath[64], lockPath[64];
        std::snprintf(socketPath, sizeof socketPath, "/tmp/.X11-unix/X%d", d);
        std::snprintf(lockPath, sizeof lockPath, "/tmp/.X%d-lock", d);
        if (!isPathBusy(socketPath)) {
            // Without a lock file the number is free at once. With one, the lock and any socket
            // file must both be removable; if either unlink fails, for instance for lack of
            // permission, the search goes on to the next number.
            if (access(lockPath, F_OK) != 0) return d;
            // A lock without a listening server is stale.
            if (unlink(lockPath) == 0 && (access(socketPath, F_OK) != 0 || unlink(socketPath) == 0))
                return d;
        }
        ++*counter;
    }
}

std::vector<std::string> NestedServerArguments(bool xephyr, bool localLogin,
                                               const std::string& address, int width, int height,
                                               int display, int ownDisplay, const char* extraArgs) {
    std::vector<std::string> a;
    a.emplace_back(xephyr ? kXephyr : kXnest);
    if (localLogin) a.emplace_back("-once");
    a.emplace_back(localLogin ? "-query" : "-indirect");
    a.push_back(address);
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string extra = extraArgs ? extraArgs : "";
    // Xnest takes its size by -geometry. For Xephyr, -screen is not added when the extra arguments
    // already hold -screen, -autosize or -parent.
    if (!xephyr) {
        a.emplace_back("-geometry");
        a.push_back(size);
    } else if (!extra.empty() && extra.find("-screen") == std::string::npos &&
               extra.find("-autosize") == std::string::npos &&
               extra.find("-parent") == std::string::npos) {
        a.emplace_back("-screen");
        a.push_back(size);
    }
    a.emplace_back(xephyr ? "-title" : "-name");
    char title[256];
    std::snprintf(title, sizeof title, "XDMCP: %s (:%d-%d)", localLogin ? address.c_str() : "...",
                  display, ownDisplay);
    a.emplace_back(title);
    a.push_back(":" + std::to_string(display));
    // Splits at blanks only, and runs of blanks give no empty words: "  -ac  -br " yields "-ac"
    // and "-br". Quotes have no meaning here, so one argument cannot contain a blank.
    for (size_t p = 0; p < extra.size();) {
        size_t start = extra.find_first_not_of(' ', p);
        if (start == std::string::npos) break;
        size_t end = extra.find(' ', start);
        if (end == std::string::npos) end = extra.size();
        a.push_back(extra.substr(start, end - start));
        p = end;
    }
    return a;
}

void ChangeUser(uint32_t number) {
    std::string consoleText = GetZorWMMessage(35, "Console");
    int own = GetDisplayNumberByName(gDisplayName, gDisplay);
    if (own < 0) {
        LogMessage("Can't get display number");
        return;
    }
    if (!gDmAvailable) {
        LogMessage("Can't do this operation without var-uv");
        return;
    }
    // Nested displays are numbered from 100 by FreeNestedDisplay, so a higher own number than 99
    // means this session is itself nested.
    if (own > 99) {
        ShowErrorDialog(GetZorWMMessage(17, "Not available operation in nested session"));
        return;
    }
    Target target = kNone;
    std::string session;
    if (number == ZORWM_CHANGE_USER_IN_CONSOLE) {
        target = kConsole;
    } else {
        ProbeNestedServers();
        // A local nested session depends on neither the login configuration nor the addresses, so
        // those are not looked up for it.
        if (number == ZORWM_CHANGE_USER || number == ZORWM_CHANGE_USER_IN_REMOTE)
            ProbeRemoteLogin();
        if (number == ZORWM_CHANGE_USER) {
            target = AskTarget(consoleText, &session);
            if (target == kNone && session.empty()) return;
        } else {
            if (!gHaveXnest && !gHaveXephyr) {
                LogMessage("No nested X servers (Xnest, Xephyr) found");
                return;
            }
            if (number == ZORWM_CHANGE_USER_IN_WIN) {
                target = kNestedLocal;
            } else {
                // A missing address is only logged here; NestedSession shows the error dialog if
                // PickRemoteAddress finds none either.
                if (gOwnAddressCount <= 0) LogMessage("No network available");
                if (!gRemoteLoginAllowed) {
                    LogMessage("No remote login allowed");
                    return;
                }
                target = kNestedRemote;
            }
        }
    }
    if (target == kConsole) {
        NewConsoleSession();
    } else if (target == kNone) {
        // kNone gets this far only with a session chosen in the dialog, since the empty case has
        // returned above.
        ActivateSession(session, consoleText);
    } else {
        NestedSession(target, own);
    }
}
