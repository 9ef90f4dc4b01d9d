/*
 * Defines the base taskbar sizes; both heights start below zero.
 */
#include "config/taskbar_base_sizes.h"

int gBaseTaskbarHeight = -1;
int gBaseTaskbarButtonHeight = -1;
int gBaseTaskbarButtonWidth = 160;
