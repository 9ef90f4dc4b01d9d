// The taskbar and the pager follow the managed windows through the window
// code's observer list.
#pragma once

// Subscribes the taskbar's, the pager's and the desktop's observers (once)
// and lets the tray's client messages through to the tray.
void SubscribeShellToWindows();
