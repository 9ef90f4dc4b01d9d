// The SortOrder of a start-menu or quick-launch folder, rewritten when an
// entry is moved or a new one is placed next to another.
#pragma once
#include <string>
#include <vector>

struct MenuItem;

// The name an item list shows for a record: the last path component, or a
// folder's own name for its ".directory" file; empty without a path.
std::string SortNameOfItem(const MenuItem* item);

// The new order: the leading wildcard entries of the old order, the names of
// the items in list order (with moved skipped and placed just before
// (where -1) or after (where 1) reference, or at the end when reference is
// not among them), then the remaining wildcard entries of the old order.
std::vector<std::string> RewriteSortOrder(const std::vector<std::string>& oldOrder,
                                          const std::vector<std::string>& names,
                                          const std::string& moved, const std::string& reference,
                                          int where);

// Rewrites the SortOrder in folder/.directory from the items. A folder
// without ".directory" gets Type "Directory" and its own name as Name
// ("Toolbar" for the quick-launch folder).
void UpdateFolderSortOrder(const MenuItem* items, const char* folder, const char* moved,
                           const char* reference, int where);
