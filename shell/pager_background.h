// The page-wallpaper step of the maximised pager's background: the
// wallpaper code builds the composite of the pages' own wallpapers (and
// the current page's cell image) through this hook.
#pragma once

class Pager;

// Called for the maximised pager while a desktop wallpaper exists: true
// when it set the pager's background (and currentPageImage); false leaves
// the common wallpaper repeated in every cell.
using PagerWallpaperHook = bool (*)(Pager* pager);
extern PagerWallpaperHook gPagerWallpaperHook;
