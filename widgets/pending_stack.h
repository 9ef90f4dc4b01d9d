// Least forms of frame-button and compositing facts the stacking code reads
// before the frame buttons and the compositing program exist.
#pragma once
#include <sys/types.h>

class FrameButton;

// Sets the look of a frame button: 1 maximise, 3 restore.
void SetFrameButtonKind(FrameButton* button, int kind);
// Process id of the compositing manager dar-od started, 0 when none runs.
extern pid_t gCompositorPid;
