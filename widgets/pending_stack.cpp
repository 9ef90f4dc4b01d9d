#include "widgets/pending_stack.h"

pid_t gCompositorPid = 0;

void SetFrameButtonKind(FrameButton*, int) {}
