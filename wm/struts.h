// Reserved screen areas (struts) of docks and panels.
#pragma once
#include "core/rect.h"

// The four strut rectangles (left, right, top, bottom) of a
// _NET_WM_STRUT (1 to 4 values) or _NET_WM_STRUT_PARTIAL (5 to 12 values)
// on a desktop of width x height. Values are clamped to the desktop and a
// range whose end lies before its start counts as the whole edge. False,
// with empty rectangles, for no values or more than twelve.
bool StrutRectsFromValues(const long* values, int count, int width, int height, Rect out[4]);

// Edge a strut rectangle reserves on a desktop of width x height.
enum class StrutEdge { Ignored, Left, Right, Top, Bottom };
StrutEdge ClassifyStrut(const Rect& r, int width, int height);

// Takes a classified strut rectangle off the area. A top or left strut
// takes its whole size off the height or width even when the area already
// starts below or right of 0.
void ApplyStrutToArea(Rect* area, const Rect& strut, int width, int height);
