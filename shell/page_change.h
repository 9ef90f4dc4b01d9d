// What follows a page switch outside the page grid itself: the pager
// indicators' tooltips and the new page's wallpaper.
#pragma once

// After the switch to page (from 0).
void AfterPageChange(int page);
