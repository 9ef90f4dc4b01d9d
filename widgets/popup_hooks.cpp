/*
 * Holds the one shared hook table, null until hooks are installed.
 */
#include "widgets/popup_hooks.h"

PopupHooks gPopupHooks;
