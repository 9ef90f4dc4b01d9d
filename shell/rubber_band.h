// The rubber-band selection of desktop icons on the free desktop.
#pragma once
#include "core/geometry.h"

// Runs from a button-1 press on the root window at s until the release;
// true when the icon selection changed.
bool SelectIconsByRubberBand(const Point& s);
