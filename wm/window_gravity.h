// The window gravity between a client window on the root and the frame that
// holds it: framing an existing window and giving it back to the root keep
// the gravity's reference point where it is, so that a window keeps its
// place across any number of restarts of the window manager.
#pragma once
#include <cstdint>

#include "core/geometry.h"

class Lumo;

// Offset from the outer corner of the client window on the root (with its
// own border width) to the outer corner of the frame (with the frame's own
// X border width): zero on the west and north sides, the client's border
// less the frame border for Static gravity, half the difference of the
// borders for the centred types and the whole difference on the east and
// south sides.
Point FrameGravityShift(const Lumo* lumo, int32_t clientBorder, int32_t frameBorder);

// Frame and client rectangle of a window adopted at (x, y) on the root (its
// outer corner, with the client's border width recorded in the window):
// the frame goes where the window gravity says, on the visible page, kept
// on the screen.
void PlaceAdoptedFrame(Lumo* lumo, int32_t x, int32_t y, uint32_t width, uint32_t height);
