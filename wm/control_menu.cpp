/*
 * Defines the shared hook table, whose entries stay null until installed.
 */
#include "wm/control_menu.h"

ControlMenuHooks gControlMenuHooks;
