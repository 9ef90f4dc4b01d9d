// File templates of the desktop menu: one "new document" item per template
// that the file manager lists.
#pragma once
#include "config/menu_item.h"

// Links one item per template right after `separator`, in listing order.
// The listing is cut after 3 seconds. Returns the number of items added.
int InsertDesktopTemplates(MenuItem* separator);
