#include "functions/menu_function.h"

#include "functions/function.h"
#include "functions/window_function.h"
#include "wm/focus_manager.h"

// Until menus exist, a function bound to a key acts on the focused window,
// the owner its control menu would stand for.
int ExecMenuFunction(uint32_t number, Menu* menu) {
    if (!menu && gFocusLumo) return ExecWindowFunction(number, gFocusLumo);
    return ExecFunction(number);
}

int ExecStartMenuItemFunction(uint32_t number, Menu* menu) { return 0; }
