/*
 * Builds the exit dialog from a linked list of configured items and turns the user's choice into
 * an exit command, a lock or a function call. LayOutExitDialog computes records and actions
 * without touching the window; the constructor creates the items from them, and Exec maps the
 * selected identifier back to its action. For a reboot or halt, ChooseExitCommand fills the shared
 * gShutdownCommand before CheckOpenSessions reads it, and a refusal clears it again. RunExitDialog
 * builds the dialog once and shows the same one again later.
 */
#include "services/exit_dialog.h"

#include <cstdlib>
#include <cstring>

#include "config/menu_item.h"
#include "config/named_menus.h"
#include "config/variables.h"
#include "core/exec_command.h"
#include "core/exit_hooks.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/launch_helpers.h"
#include "core/log.h"
#include "core/power_capabilities.h"
#include "core/run_function.h"
#include "services/screen_saver.h"
#include "services/shutdown_state.h"
#include "widgets/confirm_dialog.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/screen_dim.h"
#include "wm/desktop.h"
#include "wm/lumo.h"
#include "zorcore/messages.h"
#include "zorcore/session.h"
#include "zorcore/strings.h"

ExitDialog* gExitDialog = nullptr;

namespace {

const int kFontSlot = 7;
const int kButtonWidth = 80, kButtonHeight = 22;

// The kind of the item laid out last; a change of kind is what adds the vertical gap before a new
// group.
enum Kind { kNone, kText, kRadio, kImage, kButton };

bool Contains(const char* s, const char* part) { return s && std::strstr(s, part); }

int Margin() {
    if (ChoiceDialogItemMargin >= 0) return ChoiceDialogItemMargin;
    // Derived from the resolution: nothing at 96 dpi, more on denser screens.
    double dpi = gDpiY > 0 ? gDpiY : 96;
    // At 144 dpi this gives 3, at 192 dpi 6; below 96 dpi the negative result becomes 0. A
    // configured margin of 0 is kept, as only negative settings reach this point.
    int m = static_cast<int>((dpi - 96) / 16);
    return m < 0 ? 0 : m;
}

}  // namespace

bool IsPowerItem(uint32_t function, const char* command) {
    // A case-sensitive substring search, so a full path or a longer command line that contains one
    // of the words counts too.
    for (const char* word : {"reboot", "halt", "poweroff", "shutdown", "Restart", "Stop"})
        if (Contains(command, word)) return true;
    return function == ZORWM_REBOOT || function == ZORWM_SHUTDOWN;
}

MenuItem* DefaultExitDialogItems() {
    static MenuItem items[4];
    static bool built = false;
    // The records are filled once and handed out again, so the label texts stay those of the first
    // call.
    if (built) return items;
    built = true;
    const char* kinds[4] = {"RadioButton", "RadioButton", "OKButton", "CancelButton"};
    const char* texts[4] = {GetZorWMMessage(115, "Exit"), GetZorWMMessage(116, "Restart"),
                            GetZorWMMessage(2, "Ok"), GetZorWMMessage(4, "Cancel")};
    const uint32_t functions[4] = {ZORWM_LOGOUT, ZORWM_RESTART, 0, 0};
    for (int i = 0; i < 4; ++i) {
        InitMenuItem(&items[i]);
        // An item's name carries its kind and its icon field carries the label, which is how
        // LayOutExitDialog reads them.
        items[i].name = const_cast<char*>(kinds[i]);
        items[i].icon = const_cast<char*>(texts[i]);
        items[i].function = functions[i];
        items[i].flags = MI_STATIC;
        items[i].next = i < 3 ? &items[i + 1] : nullptr;
    }
    return items;
}

// Walks the items from top to bottom with y as the running position. With the built-in items and a
// margin of 0, y starts at 12, the radio buttons land at 21 and 42, and the button row at 85.
// Radio buttons and loaded icons draw from one identifier sequence starting at 100, so an icon
// leaves an empty action in its slot and the index stays identifier - 100.
ExitDialogLayout LayOutExitDialog(const MenuItem* items, int m, bool local, int defaultExitItem,
                                  bool dmAvailable, ExitIconLoader loader) {
    ExitDialogLayout L;
    auto load = [&](const char* name, int size, const char* context) -> MzImage* {
        if (loader) return loader(name, size, context);
        return gDisplay ? LoadIconImage(name, nullptr, size, context, false) : nullptr;
    };
    Kind previous = kNone;
    int nextId = 100;
    L.itemCount = 0;
    for (const MenuItem* it = items; it; it = it->next) ++L.itemCount;
    L.actions.resize(static_cast<size_t>(L.itemCount));
    // The records keep c_str() pointers into these strings, so the vector must not reallocate
    // while it grows. An item adds at most one text, which the reserved room covers. For the same
    // reason a copied layout would still point at the original's strings.
    L.texts.reserve(static_cast<size_t>(L.itemCount) + 1);
    auto text = [&](const char* s) {
        L.texts.emplace_back(s ? s : "");
        return L.texts.back().c_str();
    };
    for (const MenuItem* it = items; it; it = it->next) {
        const char* kind = it->name ? it->name : "";
        if (!std::strcmp(kind, "StaticText")) {
            if (previous != kText) {
                L.y += m + 9;
                // Buttons do not advance y, so a text or radio group that follows them needs this
                // extra step to clear their row.
                if (previous == kButton) L.y += m + 36;
            }
            L.records.push_back(
                {3, -1, 70, L.y, -1, -1, text(it->icon), kFontSlot, -1, nullptr, true, false});
            L.y += m + 21;
            previous = kText;
        } else if (!std::strcmp(kind, "RadioButton")) {
            if (previous != kRadio) {
                L.y += m + 9;
                if (previous == kButton) L.y += m + 36;
            }
            // An item takes at most one identifier, so the index stays below itemCount.
            size_t index = static_cast<size_t>(nextId - 100);
            if (index < L.actions.size()) {
                L.actions[index].function = it->function;
                L.actions[index].command = it->exec ? it->exec : "";
            } else {
                AssertFailed("exit_dialog", 96);
            }
            if (L.firstRadioId < 0) {
                L.firstRadioId = nextId;
                // On a local display the first radio button is preselected; elsewhere
                // defaultExitItem counts on from it. This runs for the first radio button only.
                L.defaultId = local ? nextId : nextId + defaultExitItem;
            }
            // A power item without a display manager is still laid out and keeps its identifier;
            // it is just disabled and not counted in enabledRadios.
            bool enabled = dmAvailable || !IsPowerItem(it->function, it->exec);
            if (enabled) ++L.enabledRadios;
            L.records.push_back({1, nextId, 75, L.y, -1, -1, text(it->icon), kFontSlot, -1, nullptr,
                                 enabled, false});
            L.y += m + 21;
            ++nextId;
            previous = kRadio;
        } else if (!std::strcmp(kind, "IconImage") || !std::strcmp(kind, "IconPixmap")) {
            // A themed name (a context, no extension) at 48 px, else in the
            // "Actions" context; a file at its own size. An icon that
            // cannot be loaded is left out.
            const char* name = it->icon ? it->icon : "";
            const char* context = it->iconContext;
            MzImage* image = nullptr;
            int x = 17;
            if (context && *context && !fileNameExtension(name, 4)) {
                image = load(name, 48, context);
                if (!image) image = load(name, 48, "Actions");
                x = 21;
            } else {
                image = load(name, -1, nullptr);
            }
            // An icon that failed to load uses up no identifier, so the items after it move down
            // by one. Icons sit at a fixed height and leave y alone.
            if (image) {
                L.records.push_back({4, nextId, x, 17, image->width, image->height, nullptr,
                                     kFontSlot, -1, image, true, false});
                L.images.push_back(image);
                ++nextId;
            }
            previous = kImage;
        } else if (!std::strcmp(kind, "OKButton") || !std::strcmp(kind, "CancelButton") ||
                   !std::strcmp(kind, "HelpButton")) {
            if (previous != kButton) L.y += m + 22;
            // These identifiers are what Exec gets from its event loop: 0 accepts, 1 cancels, and
            // 4 has no branch there, so the dialog stays open.
            int id = kind[0] == 'O' ? 0 : kind[0] == 'C' ? 1 : 4;
            int x = id == 0 ? 84 : id == 1 ? 179 : 274;
            L.records.push_back({0, id, x, L.y, kButtonWidth, kButtonHeight, text(it->icon),
                                 kFontSlot, -1, nullptr, true, id == 0});
            previous = kButton;
        } else if (!std::strcmp(kind, "Title")) {
            L.title = it->icon ? it->icon : "";
        } else {
            LogMessage("Type '%s' is invalid", kind);
        }
    }
    if (L.defaultId >= 0) {
        // Keeps the default within the number of enabled radio buttons: with the first at 100, two
        // enabled and a defaultExitItem of 3, the default becomes 101.
        if (!local && defaultExitItem >= L.enabledRadios)
            L.defaultId = L.firstRadioId + (L.enabledRadios - 1);
        // Record 200 stands for the radio group as a whole and carries its default; Exec uses the
        // same number to move and read the selection.
        L.records.push_back(
            {2, 200, 0, 0, 0, 0, nullptr, kFontSlot, L.defaultId, nullptr, true, false});
    }
    return L;
}

ExitDialog::ExitDialog() {
    if (!gExitDialogItems) gExitDialogItems = DefaultExitDialogItems();
    const int m = Margin();
    // The display manager's availability is read here only, so which items are enabled is settled
    // for the life of the dialog.
    ExitDialogLayout L = LayOutExitDialog(gExitDialogItems, m, IsDisplayLocal(gDisplayName),
                                          DefaultExitItem, gDmAvailable);
    actions = L.actions;
    itemCount = L.itemCount;
    // The layout does not release its images, so their references pass to the dialog, whose
    // destructor gives them up.
    images = L.images;
    CreateItems(L.records.data(), static_cast<int>(L.records.size()));
    int w = 350, h = L.y + 37;
    int rw = gDisplay ? DisplayWidth(gDisplay, gScreen) : w;
    int rh = gDisplay ? DisplayHeight(gDisplay, gScreen) : h;
    // Centres the dialog: on a 1920x1080 screen with a margin of 0 and y at 85 it goes to 785, 479
    // with a size of 350x122.
    MoveResize((rw - 350) / 2, (rh - 37 - (m + L.y)) / 2, w, h);
    SetTitle(L.title.empty() ? GetZorWMMessage(11, "Exit") : L.title.c_str());
}

ExitDialog::~ExitDialog() {
    for (MzImage* image : images) ReleaseImage(image);
}

void ExitDialog::Show() { SystemDialog::Show(); }

namespace {

// "Some applications are still running": Yes goes on.
bool ConfirmStillRunning() {
    // With confirmation turned off or no windows open, leaving goes on without a question.
    if (!UseConfirmDialog || CountManagedWindows() == 0) return true;
    return AskConfirmDialog(
               GetZorWMMessage(12, "Some applications are still running.  Really exit?"), nullptr,
               nullptr, -1, 0) == 0;
}

void StartLock() {
    if (gScreenSaver) {
        gScreenSaver->Start();
        return;
    }
    if (!ScreenSaver || !*ScreenSaver) return;
    if (std::strcmp(ScreenSaver, "internal") != 0) {
        ExecCommand(ScreenSaver, nullptr, false, true);
        return;
    }
    // The word class is needed because the setting of the same name hides the type. The object is
    // kept in gScreenSaver, so the next lock starts it directly.
    gScreenSaver = new class ScreenSaver(ScreenSaver, ScreenSaverDelay);
    gScreenSaver->Start();
}

}  // namespace

// Runs the dialog until it is accepted or cancelled, then acts on the selected item. With act
// false, a lock or session exit is only reported through the result, while the functions passed to
// RunFunction are run either way.
int ExitDialog::Exec(bool act) {
    commandChosen = false;
    gDesktop.RedrawIcons();  // the dialog's dimmed backdrop shows them current
    for (;;) {
        int r = EventLoop();
        if (r == 1) {
            Hide();
            gShutdownCommand.clear();
            return -3;
        }
        if (r == 5 || r == 6) {
            MoveSelection(200, r == 5);
            continue;
        }
        if (r == 0) break;
    }
    int id = GetSelected(200);
    // Stored before any confirmation, so the choice is remembered even when the user then declines
    // to leave.
    DefaultExitItem = id - 100;
    Hide();
    // With four items, 103 is the last identifier accepted. The test against 100 comes first, so
    // the cast never sees a negative number.
    if (id < 100 || id - 99 > itemCount || static_cast<size_t>(id - 100) >= actions.size()) {
        AssertFailed("exit_dialog", 295);
        return -3;
    }
    const ExitAction& a = actions[static_cast<size_t>(id - 100)];
    switch (a.function) {
        case ZORWM_LOCK:
            if (act) StartLock();
            return -2;
        case kMenuItemCommand:
            gShutdownCommand = a.command;
            // The result -4 is shared with other functions; this flag lets the caller tell a
            // command item apart.
            commandChosen = true;
            if (act) RequestSessionExit();
            return -4;
        case ZORWM_LOGOUT:
        case ZORWM_REBOOT:
        case ZORWM_SHUTDOWN: {
            int r = a.function == ZORWM_LOGOUT ? 0 : a.function == ZORWM_REBOOT ? 1 : 2;
            if (!ConfirmStillRunning()) {
                gShutdownCommand.clear();
                return -3;
            }
            // Has to precede the session check, which looks for "dm:" in the command chosen here.
            // A logout passes 0 and leaves the command alone.
            ChooseExitCommand(r);
            if (r != 0 && !CheckOpenSessions(0)) {
                gShutdownCommand.clear();
                return -3;
            }
            if (act) RequestSessionExit();
            return r;
        }
        case ZORWM_RESTART:
            if (!ConfirmStillRunning()) return -3;
            RunFunction(a.function);
            return -4;
        default:
            RunFunction(a.function);
            return -4;
    }
}

void ChooseExitCommand(int type) {
    if (type == 1) {
        if (RestartCmd && *RestartCmd)
            gShutdownCommand = RestartCmd;
        else if (gDmAvailable)
            gShutdownCommand = "dm:shutdown\treboot\ttrynow\n";
        else if (gCanRestart)
            gShutdownCommand = "ck:reboot";
    } else if (type == 2) {
        if (StopCmd && *StopCmd)
            gShutdownCommand = StopCmd;
        else if (gDmAvailable)
            gShutdownCommand = "dm:shutdown\thalt\ttrynow\n";
        else if (gCanStop)
            gShutdownCommand = "ck:halt";
    }
}

int RunExitDialog() {
    if (!gExitDialog) gExitDialog = new ExitDialog();
    gExitDialog->Show();
    return gExitDialog->Exec(true);
}

bool CheckOpenSessions(int dim) {
    bool flag = false;
    if (numWho(&flag) <= 1) return true;
    if (dim) DimScreen(gRoot, OnScreenEffectExit, nullptr);
    bool ok;
    // Without root rights, a set flag or a display manager command leaves no choice but to close
    // the sessions and retry. In the other cases the user may agree to end them.
    if (!gIsRoot && (flag || gShutdownCommand.find("dm:") != std::string::npos)) {
        ShowErrorDialog(GetZorWMMessage(79, "Some sessions are still opened. Close and retry."));
        ok = false;
    } else {
        ok = AskConfirmDialog(GetZorWMMessage(78, "Some sessions are still opened. Kill them?"),
                              nullptr, nullptr, -1, 0) == 0;
    }
    if (dim) UndimScreen();
    return ok;
}

int CountManagedWindows() {
    int n = 0;
    // Entries without a window and the root's own entry are left out of the count.
    for (ListNode<Lumo>* node = gDesktop.windows.head; node; node = node->next)
        if (node->item && node->item != gRootLumo) ++n;
    return n;
}
