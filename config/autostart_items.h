// The autostart programs collected while the autostart folders are read at
// start-up: a user's entry replaces or hides the system entry of its name.
#pragma once
#include "config/menu_item.h"

// Collects a copy of the item of an autostart folder's entry into
// gAutostartItems while start-up runs (folderName is the last part of the
// folder's path), and answers the item when it stays in the folder's menu,
// null when it was freed.
MenuItem* CollectAutostartItem(MenuItem* item, const char* folderName);

// Runs the collected programs in list order and frees the list; after a
// restart the list is only freed (the programs run once per session).
// Answers the number started.
int RunAutostartItems();
