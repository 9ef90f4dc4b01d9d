// The one Imlib2 context of the process.
#pragma once

// Points the Imlib2 context at gDisplay, the default visual of gScreen and
// the root window; before any image is loaded.
void InitImlibContext();
