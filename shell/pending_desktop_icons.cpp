#include "shell/pending_desktop_icons.h"

#include <sys/stat.h>

#include "platform/zorcore/dirs.h"

time_t gTrashFolderMtime = 0;

// Without desktop icons there are no positions to read or store and no
// icons to make.
void DesktopLoadIconPositions(MenuItem*) {}
void DesktopSaveIconPositions(int) {}
void DesktopDeleteIcons() {}
void IconLoadImages() {}
void DesktopCreateIcons() {}
void DesktopRepositionIcons() {}

// Without a trash icon only the time is recorded.
void DesktopUpdateTrashIcon() {
    struct stat st;
    const char* trash = GetZorDir(ZOR_DIR_TRASH);
    gTrashFolderMtime = trash && stat(trash, &st) == 0 ? st.st_mtime : time(nullptr);
}
