// Least forms of what a page switch asks of the pager, the tray, the
// quick-launch toolbar and the wallpaper before those show pages; their
// owners take them over.
#pragma once

// After a switch to page n (counted from 0): the pager indicators' tooltip,
// the quick-launch buttons that go to a page, and the page's wallpaper.
void AfterPageChange(int page);
