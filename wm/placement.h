// Where frames go: the page of a rectangle and the fitting of a frame to
// the work area of its screen and page.
#pragma once

#include "core/geometry.h"

class Lumo;

// The page that holds the rectangle's reference point.
int GetPageAtPoint(const Rect& r);

// The point whose page is asked for: the centre with CenterWindowPos, else
// the top-left corner.
Point ReferencePoint(const Rect& r);

// Keeps the frame rectangle on the work area of its screen and page, with
// the snapping tolerances; false when the rectangle is refused.
bool ConstrainWindowRect(Rect* r, Lumo* lumo);
