/*
 * Runs a function number on one window through ExecWindowOp and, when that answers -1, through
 * ExecFunction without the window; static initialisation also puts ExecWindowFunction into the
 * window code's hook.
 */
#include "functions/window_function.h"

#include "core/log.h"
#include "functions/function.h"
#include "functions/window_ops.h"
#include "wm/function_hooks.h"

namespace {
// The window code runs window functions through its hook.
[[maybe_unused]] const bool kRunWindowFunctionHookSet =
    (gRunWindowFunctionHook = ExecWindowFunction, true);
}  // namespace

int ExecWindowFunction(uint32_t number, Lumo* lumo) {
    if (!lumo) {
        ZOR_ASSERT(lumo);
        return 0;
    }
    if (int handled = ExecWindowOp(number, lumo); handled >= 0) return handled;
    return ExecFunction(number);
}
