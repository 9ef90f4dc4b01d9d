// State of the RANDR screen-change handling.
#pragma once

// -1 undecided, 0 CRTC-change notifications drive screen changes, 1 screen-
// change notifications do; fixed by the first RANDR event.
extern int gRandrEventKind;
// A screen-change notification brought a new rotation; the next relayout
// uses the whole screen as the desktop.
extern bool gRandrRotationChanged;
