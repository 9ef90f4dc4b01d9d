// Page moves of windows. There is one page until the page grid is built.
#include "wm/lumo.h"

void Lumo::GoToOwnPage() {}
