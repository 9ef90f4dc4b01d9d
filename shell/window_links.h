// The taskbar and the pager follow the managed windows through the window
// code's observer list.
#pragma once

// Subscribes the taskbar's and then the pager's observer (once).
void SubscribeShellToWindows();
