/*
 * Takes a frame button and a kind, and ignores both.
 */
#include "widgets/pending_stack.h"

void SetFrameButtonKind(FrameButton*, int) {}
