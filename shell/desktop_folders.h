// Per-page desktop folders below ~/Desktops and the desktop folder's link to
// the current page's folder.
#pragma once

// Creates the folders of pages first..last (counted from 1, at most 16) that
// are missing, each with its ".directory" and the applications of its
// categories; with removeOthers the folders above last go when they hold
// only what setup put there (a folder with the user's files stays).
void SetupDesktopFolders(int first, int last, bool removeOthers);

// Makes the desktop folder a relative link to page n's folder; false for
// n < 1 or when the link is not made.
bool LinkDesktopFolder(int n);

// After a page change (pages counted from 0): with per-page desktops the
// desktop folder follows the page and the icons are rebuilt from it.
void SwitchDesktopFolder(int newPage, int oldPage);

// True while copies into page folders still run (they run as children;
// one into the folder the desktop shows brings its icons when it ends).
bool DesktopFolderCopiesRunning();
// The ".directory" text setup writes for page n's folder without a template.
const char* DesktopFolderDirectoryText(int n);
