#include "wm/manage.h"

// Windows are not framed yet: existing and new windows stay as they are.
Lumo* NewManagedLumo(Window, bool, int) { return nullptr; }
