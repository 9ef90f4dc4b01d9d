#include "services/exit_dialog.h"

ExitDialog* gExitDialog = nullptr;
