/*
 * Builds the help text at compile time as one string and sends it straight to the standard error
 * descriptor, past the stdio buffers.
 */
#include "usage.h"

#include <unistd.h>

namespace {

// The compiler joins adjacent literals, so this macro indents the mask lines under the type
// argument without any run-time step.
#define DUZ_TYPE_PAD "                                                "  // 48 blanks

// clang-format off
const char kUsage[] =
    "Формат: duz-ezavez [args]\n"
    " agrs:\n"
    "  -h, --help - показать эту справку\n"
    "  ZORWM_...  - имя команды для dar-od\n"
    " Примеры:\n"
    "  duz-ezavez ZORWM_LOCK - блокировка экрана\n"
    "  duz-ezavez ZORWM_UPDATE_VAL TaskbarHeight 64 - сделать толщину панели задач 64 пикс.\n"
    "  duz-ezavez ZORWM_FUNC_LIST - выдать список команд в stderr dar-od, обычно в файл $HOME/.xsession-errors\n"
    "  duz-ezavez ZORWM_GET_INPUT_DEVICES type - список всех устройств типа, где type - битовая маска\n"
    DUZ_TYPE_PAD "0x1 - touchscreen\n"
    DUZ_TYPE_PAD "0x2 - touchpad\n"
    DUZ_TYPE_PAD "0x4 - pen (tablet)\n"
    DUZ_TYPE_PAD "0x8 - eraser (tablet)\n"
    DUZ_TYPE_PAD "0xF - все вышеперечисленные\n"
    DUZ_TYPE_PAD "напрмер 0x5 - touchscreen и pen\n"
    "  duz-ezavez ZORWM_GET_TOUCHSCREEN - найти первое из устройств типа тачскрин\n"
    "  duz-ezavez ZORWM_GET_TOUCHSCREENS - список всех устройств типа тачскрин\n";
// clang-format on

#undef DUZ_TYPE_PAD

}  // namespace

void WriteUsage() {
    // sizeof counts bytes, so multibyte letters are covered; the minus 1 drops the closing NUL.
    ssize_t n = write(STDERR_FILENO, kUsage, sizeof(kUsage) - 1);
    (void)n;
}
