// Least form of the frame buttons' look that the stacking, maximise and
// window-state code sets before the frame buttons are drawn.
#pragma once

class FrameButton;

// Sets the look of a frame button: 1 maximise, 3 restore.
void SetFrameButtonKind(FrameButton* button, int kind);
