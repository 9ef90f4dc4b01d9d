// Frame geometry helpers shared by the manage path and the frame code.
#pragma once
#include <cstdint>

#include "core/rect.h"

class Lumo;

// Keeps the window's frame rectangle on its screen and page; a frame that
// would get narrower or lower than the client's minimum size (when that
// minimum equals the client size given) is enlarged to it. The record is
// updated (without a ConfigureNotify) only when the rectangle changed.
void ConstrainFrameRect(Lumo* lumo, uint32_t clientWidth, uint32_t clientHeight);

// Records the rectangles a frame's part windows were just created with: the
// next ConfigureFrame of that window moves only the parts that its layout
// puts elsewhere.
void NoteFramePartsCreated(const Lumo* lumo);
// Record, before the parts, the size a client about to be framed has and
// where its new frame was created on the screen.
void NoteClientSize(uint32_t width, uint32_t height);
void NoteFrameCreated(const Rect& onScreen);
