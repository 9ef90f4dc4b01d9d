// Per-page desktop folders below ~/Desktops and the desktop folder's link to
// the current page's folder.
#pragma once

// Creates the folders of pages first..last (counted from 1, at most 16) that
// are missing; with removeOthers the folders above last go.
void SetupDesktopFolders(int first, int last, bool removeOthers);

// Makes the desktop folder a link to page n's folder; false for n < 1 or
// when the link is not made.
bool LinkDesktopFolder(int n);
