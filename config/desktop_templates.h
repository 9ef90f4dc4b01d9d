// File templates of the desktop menu: one "new document" item per template
// that the file manager lists.
#pragma once
#include "config/menu_item.h"

// The separator inside the desktop menu's "Marker!" submenu after which
// the file templates go, or null.
MenuItem* FindTemplateSeparator(MenuItem* list);

// Starts the template lister and returns at once. Its output is read from
// the main loop; when it ends (or after 3 seconds, or at the bound on its
// output) one item per template is linked after the template separator of
// the desktop menu's list as it is then, in listing order, and the desktop
// menu is rebuilt. A listing still running is cancelled first. False when
// the lister could not be started.
bool StartDesktopTemplates();
// Ends a running listing without adding anything.
void CancelDesktopTemplates();
// A listing is running.
bool DesktopTemplatesPending();
