#include "core/pending_loop.h"

bool CheckDesktopDir(bool force) { return false; }
bool CheckToolbarDir(bool force) { return false; }
bool CheckTrashDir(bool force) { return false; }
void CheckFoldersTimer() {}
