#include "harness/darod.h"

using harness::WmTest;

// dar-od starts on its own Xvfb, claims the root window and is stopped
// cleanly by the fixture.
TEST_F(WmTest, StartsAndStopsCleanly) { StartWm(); }
