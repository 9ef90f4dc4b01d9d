// The refresh of the desktop icons after the desktop folder changed.
#pragma once

// Saves the positions, then makes again only the icons of files that were
// added, changed or removed; with force (or a changed icon theme) all of
// them. Nothing without UseDesktop or while a refresh runs.
void RefreshDesktopIcons(bool force);
