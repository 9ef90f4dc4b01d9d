#include "functions/window_function.h"

#include "core/log.h"
#include "functions/function.h"
#include "functions/window_ops.h"

int ExecWindowFunction(uint32_t number, Lumo* lumo) {
    if (!lumo) {
        ZOR_ASSERT(lumo);
        return 0;
    }
    if (int handled = ExecWindowOp(number, lumo); handled >= 0) return handled;
    return ExecFunction(number);
}
