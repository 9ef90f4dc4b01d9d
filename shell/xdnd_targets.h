// What the drop target asks of the desktop icons, the quick-launch area and
// the pager pages.
#pragma once
#include <X11/Xlib.h>

#include "core/geometry.h"

struct MenuItem;

// The record of the desktop icon whose window this is, or null.
MenuItem* DesktopIconItemOfWindow(Window w);
// Redraws that icon highlighted (a drag is over it) or normal.
void RedrawDesktopIconOfWindow(Window w, bool highlighted);
// A quick-launch button's window.
bool QuickLaunchButtonWindow(Window w);
// The root point lies in the taskbar's quick-launch area.
bool IsInQuickLaunchArea(const Point& root);
// The page (from 0) of the embedded pager under the root point, -1 none;
// the number of pages of the grid.
int PagerPageAt(const Point& root);
int PagerPageCount();
// The trash icon's windows (image, title, input, drag window).
bool IsTrashIconWindow(Window w);
