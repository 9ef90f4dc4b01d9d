// Page moves of windows. There is one page until the page grid is built.
#include "wm/lumo.h"

// Lumo::GoToOwnPage lives in wm/own_page.cpp.
