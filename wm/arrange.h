// Operations on many managed windows at once: cascade, tiling, minimise
// all, restore all and close all. Each walks the window list in its order;
// with all false only the windows that are not sticky and whose frame
// overlaps the page rectangle take part.
#pragma once
#include "core/list.h"
#include "core/rect.h"

class Lumo;

void OverlapWindows(List<Lumo>* windows, bool all, const Rect& page);
void TileWindowsHorz(List<Lumo>* windows, bool all, const Rect& page);
void TileWindowsVert(List<Lumo>* windows, bool all, const Rect& page);
void TileWindowsMatrix(List<Lumo>* windows, bool all, const Rect& page);
// True when at least one window was minimised; the stacking order is
// recorded for the next RestoreAllWindows.
bool MinimizeAllWindows(List<Lumo>* windows, bool all, const Rect& page);
// True when at least one recorded window was restored.
bool RestoreAllWindows(List<Lumo>* windows, bool all, const Rect& page);
void CloseAllWindows(List<Lumo>* windows, bool all, const Rect& page);

// The stacking order at the last minimise-all, bottom first (XQueryTree's
// children of the root); null and 0 after a restore-all.
extern Window* gMinimizeAllStack;
extern unsigned int gMinimizeAllStackCount;

// Whether the window is a client window (not the root's record) that the
// page flavour of the operations covers: not sticky and overlapping page.
bool IsOnPage(const Lumo* lumo, bool all, const Rect& page);
// Whether cascading and tiling move the window: shown, without a strut and
// covered by the flavour.
bool IsArrangeable(const Lumo* lumo, bool all, const Rect& page);
// Raises the taskbar and the pager when they are kept on top.
void RaiseOnTopBars();
