// Application attributes of a window: applied once attributes are matched
// to managed windows.
#include "wm/lumo.h"

void Lumo::FindWinProps() {}
