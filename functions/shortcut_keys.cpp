/*
 * Keeps key bindings in linked lists and runs the first one that accepts a key event. The binders
 * at the end fill gShortcutKeys from the rc file, while the menu and pager lists get fixed keys
 * when they are created. Grabbing makes the X server report the keys on a window. The list in
 * gShortcutKeys has to exist before the rc file is parsed, since bindings are dropped while it is
 * null. New bindings go in at the head, so a later binding of the same key is tried before an
 * earlier one.
 */
#include "functions/shortcut_keys.h"

#include <X11/keysym.h>
#include <strings.h>

#include <cstdlib>

#include "config/rc_keys.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/log.h"
#include "functions/function.h"
#include "functions/function_numbers.h"
#include "functions/function_table.h"
#include "functions/menu_function.h"
#include "functions/modifier_masks.h"
#include "services/sound.h"
#include "shell/desktop_icon.h"
#include "shell/menu.h"
#include "wm/function_hooks.h"

ShortCutKeyList* gShortcutKeys = nullptr;
ShortCutKeyList* gMenuShortcutKeys = nullptr;
ShortCutKeyList* gPagerShortcutKeys = nullptr;

namespace {
// Without a list this does nothing, so the window code may call the hook before the lists exist.
void GrabOrUngrabKeys(Window w, bool grab) {
    if (!gShortcutKeys) return;
    if (grab)
        gShortcutKeys->GrabKeys(w);
    else
        gShortcutKeys->UngrabKeys(w);
}
// The window code grabs the keys on its windows through its hook.
[[maybe_unused]] const bool kShortcutKeysHookSet = (gShortcutKeysHook = GrabOrUngrabKeys, true);
}  // namespace

// The key that last ran a task switch or ZORWM_RESTORE_PAGER, with its state as the event gave it,
// lock bits included.
uint32_t gSwitcherKeycode = 0;
uint32_t gSwitcherKeyState = 0;

// Starts the command line of a command binding as the user wrote it.
static void RunKeyCommand(const char* command) {
    PlaySound(MenuCommandSound, false);
    pid_t pid = ExecCommand(command, nullptr, false, true);
    if (pid > 0) gLastLaunchPid = pid;
}

// Lock, the five pointer buttons and the low bit of the keyboard group.
static constexpr uint32_t kIgnoredState = 0x3F02;

ShortCutKey::ShortCutKey(uint32_t keycode, uint32_t mods, uint32_t function)
    : keycode(keycode), mods(mods), function(function), command(nullptr) {}

// The pointer is stored without a copy, so the text must live as long as the binding;
// KeepCommandText hands it to the list for that.
ShortCutKey::ShortCutKey(uint32_t keycode, uint32_t mods, const char* command)
    : keycode(keycode), mods(mods), function(kMenuItemCommand), command(command) {}

// The server compares modifiers exactly, so a key is grabbed once for each combination of Caps
// Lock and Num Lock: four grabs, or two when no Num Lock modifier is known. Keycode 0 is refused
// because X reads it as any key.
void ShortCutKey::GrabKey(Window w) const {
    if (!keycode || !w || !gDisplay) return;
    XGrabKey(gDisplay, keycode, mods, w, True, GrabModeAsync, GrabModeAsync);
    XGrabKey(gDisplay, keycode, mods | LockMask, w, True, GrabModeAsync, GrabModeAsync);
    if (gNumLockMask) {
        XGrabKey(gDisplay, keycode, mods | gNumLockMask, w, True, GrabModeAsync, GrabModeAsync);
        XGrabKey(gDisplay, keycode, mods | LockMask | gNumLockMask, w, True, GrabModeAsync,
                 GrabModeAsync);
    }
}

// Releases the same combinations that GrabKey takes, so the two must change together. A changed
// gNumLockMask between them would leave grabs behind.
void ShortCutKey::UngrabKey(Window w) const {
    if (!keycode || !w || !gDisplay) return;
    XUngrabKey(gDisplay, keycode, mods, w);
    XUngrabKey(gDisplay, keycode, mods | LockMask, w);
    if (gNumLockMask) {
        XUngrabKey(gDisplay, keycode, mods | gNumLockMask, w);
        XUngrabKey(gDisplay, keycode, mods | LockMask | gNumLockMask, w);
    }
    XFlush(gDisplay);
}

// The lock bits are removed before the comparison. With Control (4), Caps Lock (2) and a Num Lock
// mask of 16, the state 22 becomes 4 and matches mods 4.
bool ShortCutKey::Matches(uint32_t code, uint32_t state) const {
    return code == keycode && (state & ~(gNumLockMask | kIgnoredState)) == mods;
}

// False lets RunFirstMatch go on to the next binding, so one key can have several bindings that
// apply in different places.
bool ShortCutKey::Exec(uint32_t code, uint32_t state, Menu* menu) {
    if (!Matches(code, state)) return false;
    switch (function) {
        case ZORWM_SWITCH_TASK:
        case ZORWM_SWITCH_TASK_BACK:
        case ZORWM_RESTORE_PAGER:
            // Stored before the function runs, so that it can already read which key started it.
            gSwitcherKeycode = keycode;
            gSwitcherKeyState = state;
            ExecFunction(function);
            return true;
        case kMenuItemCommand:
            // A binding without a command still uses up the key.
            if (command) RunKeyCommand(command);
            return true;
        case ZORWM_EXEC_ICON:
        case ZORWM_ICON_OPEN_WITH:
        case ZORWM_ICON_SEND_TO_EMAIL:
        case ZORWM_ICON_PROPERTIES:
        case ZORWM_ICON_SEND_TO_HOME:
        case ZORWM_ICON_SEND_TO_MYDOC:
        case ZORWM_ICON_SEND_TO_STARTMENU:
        case ZORWM_ICON_SEND_TO_AUTOSTART:
        case ZORWM_ICON_SEND_TO_TOOLBAR:
        case ZORWM_ICON_SEND_TO_FLOPPY:
        case ZORWM_ICON_SEND_TO_FOLDER:
        case ZORWM_ICON_UP:
        case ZORWM_ICON_DOWN:
        case ZORWM_ICON_LEFT:
        case ZORWM_ICON_RIGHT:
        case ZORWM_ICON_RENAME:
            // These need an icon selection, which only ExecIcon has; here the key is left to
            // another binding.
            return false;
        case ZORWM_DELETE_ICON:
        case ZORWM_ICON_SEND_TO_TRASH:
        case ZORWM_ICON_CUT:
        case ZORWM_ICON_COPY:
        case ZORWM_ICON_PASTE:
            // Works on an open menu's item. Without a menu, or when the item does not take the
            // function, the key stays unhandled.
            return menu && ExecStartMenuItemFunction(function, menu) == 1;
        default:
            ExecMenuFunction(function, menu);
            return true;
    }
}

bool ShortCutKey::ExecIcon(uint32_t code, uint32_t state, IconMenu* iconMenu) {
    if (!Matches(code, state)) return false;
    // The tests use ranges, so the order of the function numbers matters: a number inserted inside
    // a range would be treated as acting on the selection.
    const bool onSelection =
        (function >= ZORWM_EXEC_ICON && function <= ZORWM_ICON_PROPERTIES) ||
        (function >= ZORWM_ICON_SEND_TO_HOME && function <= ZORWM_ICON_SEND_TO_FOLDER) ||
        function == ZORWM_ICON_CUT || function == ZORWM_ICON_COPY ||
        (function >= ZORWM_ICON_UP && function <= ZORWM_ICON_RENAME);
    if (onSelection) {
        if (gSelectedIcons.count == 0 || !iconMenu) return false;
        iconMenu->ExecFunction(static_cast<int>(function), 0);
        return true;
    }
    if (function == ZORWM_ICON_PASTE) {
        // Pasting needs no selected icon, and the key counts as handled even without an icon menu.
        if (iconMenu) iconMenu->ExecFunction(static_cast<int>(function), 0);
        return true;
    }
    // Everything else runs as an ordinary shortcut with no menu.
    return Exec(code, state, nullptr);
}

ShortCutKeyList::ShortCutKeyList() {
    if (gDisplay) XDisplayKeycodes(gDisplay, &minKeycode, &maxKeycode);
}

ShortCutKeyList::~ShortCutKeyList() {
    // The bindings go first, then the texts they point to. Several bindings can share one text, so
    // the texts are released from their own list, once each.
    while (head) {
        ShortCutKey* next = head->next;
        delete head;
        head = next;
    }
    for (char* text : keptTexts_) delete[] text;
}

// Takes over a text allocated with new[]. Hand each text over once only, or the destructor would
// release it twice.
void ShortCutKeyList::KeepCommandText(char* text) {
    if (text) keptTexts_.push_back(text);
}

void ShortCutKeyList::AddKeysym(KeySym keysym, uint32_t mods, uint32_t function) {
    if (!gDisplay || keysym == NoSymbol || maxKeycode < minKeycode) return;
    int count = maxKeycode - minKeycode + 1;
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(gDisplay, static_cast<KeyCode>(minKeycode), count, &perCode);
    if (!map) return;
    // The map holds perCode keysyms for each keycode, and only the first is compared. With
    // minKeycode 8 and perCode 7, i = 2 reads map[14] and stands for keycode 10. A keysym found on
    // two keycodes gets two bindings.
    for (int i = 0; i < count && perCode > 0; ++i)
        if (map[i * perCode] == keysym)
            AddFunction(static_cast<uint32_t>(minKeycode + i), mods, function);
    XFree(map);
}

ShortCutKey* ShortCutKeyList::AddFunction(uint32_t keycode, uint32_t mods, uint32_t function) {
    auto* key = new ShortCutKey(keycode, mods, function);
    key->next = head;
    head = key;
    return key;
}

ShortCutKey* ShortCutKeyList::AddCommand(uint32_t keycode, uint32_t mods, const char* command) {
    auto* key = new ShortCutKey(keycode, mods, command);
    key->next = head;
    head = key;
    return key;
}

// The first binding that handles the key becomes the last matched one.
template <class Run>
static bool RunFirstMatch(ShortCutKeyList* list, Run run) {
    // A binding that matches the key but returns false does not end the search, and lastMatched
    // keeps its old value when none accepts.
    for (ShortCutKey* key = list->head; key; key = key->next) {
        if (run(key)) {
            list->lastMatched = key;
            return true;
        }
    }
    return false;
}

bool ShortCutKeyList::Exec(uint32_t keycode, uint32_t state, Menu* menu) {
    return RunFirstMatch(this, [&](ShortCutKey* k) { return k->Exec(keycode, state, menu); });
}

bool ShortCutKeyList::ExecIcon(uint32_t keycode, uint32_t state, IconMenu* iconMenu) {
    return RunFirstMatch(this,
                         [&](ShortCutKey* k) { return k->ExecIcon(keycode, state, iconMenu); });
}

// Icon functions that act on the selected icons work only when the desktop
// itself gets the key; the create functions and the page send are grabbed.
static bool IsUngrabbedIconFunction(uint32_t f) {
    return (f >= ZORWM_EXEC_ICON && f <= ZORWM_ICON_PROPERTIES) ||
           (f >= ZORWM_ICON_SEND_TO_HOME && f <= ZORWM_ICON_SEND_TO_FOLDER) ||
           (f >= ZORWM_ICON_CUT && f <= ZORWM_ICON_RENAME);
}

void ShortCutKeyList::GrabKeys(Window w) const {
    for (const ShortCutKey* key = head; key; key = key->next)
        if (!IsUngrabbedIconFunction(key->function)) key->GrabKey(w);
}

void ShortCutKeyList::UngrabKeys(Window w) const {
    // Goes through all bindings, also those GrabKeys left out; releasing a key that was not
    // grabbed has no effect in X.
    for (const ShortCutKey* key = head; key; key = key->next) key->UngrabKey(w);
}

void CreateShortcutKeyLists() {
    // A list that exists is kept, so a repeated call adds no duplicates.
    if (!gShortcutKeys) gShortcutKeys = new ShortCutKeyList;
    if (!gMenuShortcutKeys) {
        gMenuShortcutKeys = new ShortCutKeyList;
        static const struct {
            KeySym sym;
            uint32_t function;
        } kMenuKeys[] = {
            {XK_Escape, ZORWM_POPDOWN_MENU},
            {XK_Alt_L, ZORWM_POPDOWN_ALL_MENU},
            {XK_Alt_R, ZORWM_POPDOWN_ALL_MENU},
            {XK_Meta_L, ZORWM_POPDOWN_ALL_MENU},
            {XK_Meta_R, ZORWM_POPDOWN_ALL_MENU},
            {XK_Up, kMenuKeyPrevItem},
            {XK_Down, kMenuKeyNextItem},
            {XK_Right, kMenuKeyRight},
            {XK_Left, kMenuKeyLeft},
            {XK_Return, kMenuKeyExecItem},
            {XK_KP_Up, kMenuKeyPrevItem},
            {XK_KP_Down, kMenuKeyNextItem},
            {XK_KP_Right, kMenuKeyRight},
            {XK_KP_Left, kMenuKeyLeft},
            {XK_KP_Enter, kMenuKeyExecItem},
        };
        // Modifiers are 0, so Shift+Up, for instance, does not match. The Alt and Meta keys still
        // do, because a press event carries the state from before the key went down.
        for (const auto& k : kMenuKeys) gMenuShortcutKeys->AddKeysym(k.sym, 0, k.function);
    }
    if (!gPagerShortcutKeys) {
        gPagerShortcutKeys = new ShortCutKeyList;
        gPagerShortcutKeys->AddKeysym(XK_Escape, 0, ZORWM_RESTORE_PAGER);
        gPagerShortcutKeys->AddKeysym(XK_Delete, 0, ZORWM_RESTORE_PAGER);
    }
}

// The "ShortCutKeys" section of the rc file binds its keys here.
namespace {

// Keycode written as "#n", taken modulo 256.
uint32_t KeycodeOfNumber(const char* key) {
    // "#38" gives 38 and "#300" gives 44. A "#" without digits gives 0, which GrabKey refuses.
    return static_cast<uint32_t>(std::strtol(key + 1, nullptr, 10)) % 256;
}

// Only the first four letters are compared, in either case, so a longer name that begins with them
// also counts.
bool IsNoneKey(const char* key) { return strncasecmp(key, "None", 4) == 0; }

// Binds the command to every keycode whose first keysym is the keysym; all
// bindings share the text. Returns how many were added.
int BindKeysymCommand(ShortCutKeyList* list, KeySym keysym, unsigned mask, const char* command) {
    // Returning 0 tells BindKeyCommand that no binding points to the text, which it then releases.
    if (!gDisplay || list->maxKeycode < list->minKeycode) return 0;
    int count = list->maxKeycode - list->minKeycode + 1;
    int perCode = 0;
    KeySym* map =
        XGetKeyboardMapping(gDisplay, static_cast<KeyCode>(list->minKeycode), count, &perCode);
    if (!map) return 0;
    int added = 0;
    for (int i = 0; i < count && perCode > 0; ++i) {
        if (map[i * perCode] != keysym) continue;
        list->AddCommand(static_cast<uint32_t>(list->minKeycode + i), mask, command);
        ++added;
    }
    XFree(map);
    return added;
}

// Owns the command text from the call on: it ends up with the list or is released here, whichever
// path is taken. A keysym name is tried first, then "#n"; "None" binds nothing and is not logged.
void BindKeyCommand(const char* key, unsigned mask, char* command) {
    int added = 0;
    if (command && *command && key && gShortcutKeys) {
        KeySym keysym = XStringToKeysym(key);
        if (keysym != NoSymbol) {
            added = BindKeysymCommand(gShortcutKeys, keysym, mask, command);
        } else if (key[0] == '#') {
            gShortcutKeys->AddCommand(KeycodeOfNumber(key), mask, command);
            added = 1;
        } else if (!IsNoneKey(key)) {
            LogMessage("'%s' is invalid key for exec=%s", key, command);
        }
    }
    // The list releases the text its bindings share; an unused one goes here.
    if (added)
        gShortcutKeys->KeepCommandText(command);
    else
        delete[] command;
}

// The name is looked up before the key is read, so an unknown function is logged whatever its key.
// A missing name table makes every name unknown.
void BindKeyFunction(const char* key, unsigned mask, const char* function) {
    if (!function || !*function || !key || !gShortcutKeys) return;
    const int64_t* number = gFuncNameHash ? gFuncNameHash->Find(function) : nullptr;
    if (!number) {
        LogMessage("'%s' is invalid function.", function);
        return;
    }
    auto fn = static_cast<uint32_t>(*number);
    KeySym keysym = XStringToKeysym(key);
    if (keysym != NoSymbol)
        gShortcutKeys->AddKeysym(keysym, mask, fn);
    else if (key[0] == '#')
        gShortcutKeys->AddFunction(KeycodeOfNumber(key), mask, fn);
    else if (!IsNoneKey(key))
        LogMessage("'%s' is invalid key for func=%s", key, function);
}

// Sets both hooks at static initialisation, before main can start reading an rc file.
const bool kBindsRcKeys =
    (gKeyCommandBinder = BindKeyCommand, gKeyFunctionBinder = BindKeyFunction, true);

}  // namespace
