// The maximised pager's background when the pages have wallpapers of their
// own: every page's wallpaper scaled into its cell of the page grid, kept
// as the common image of gPagerWallPaperSlots until the caches change.
#pragma once

class MzImage;

struct PagerGridSize {
    int columns = 1;
    int rows = 1;
    int pageWidth = 0;  // one cell
    int pageHeight = 0;
};

// The composite of the page area (columns x pageWidth by rows x
// pageHeight), a new reference for the caller, null when it can't be made.
// With currentPageImage, that receives a reference to the cell image of
// currentPage (or stays null). A cell's picture comes from the page's
// finished background, else the X-ZOR-WallPaper of its desktop folder's
// ".directory", else the common WallPaper; pages past the 16 cached ones
// show the common wallpaper; a cell without any picture shows PagerColor.
MzImage* CreatePageWallPaperComposite(const PagerGridSize& grid, int currentPage,
                                      MzImage** currentPageImage);

class Pager;
// The hook of the maximised pager's background (gPagerWallpaperHook): with
// per-page desktop folders, the composite of the pages' wallpapers; false
// leaves the pager's own choice.
bool SetPagerPageWallpapers(Pager* pager);
