/*
 * Builds item records for the menus and keeps the finished lists in one global per menu. The
 * builders make single records around texts they take over, SetNextItem chains them, and SetMenu
 * picks the global by section name. Replacing a list frees the old one's records except those
 * flagged MI_STATIC, which is why the placeholders some globals start with can share the same path
 * as parsed items.
 */
#include "config/named_menus.h"

#include <cstdlib>
#include <cstring>

#include "config/desktop_templates.h"
#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/log.h"
#include "functions/function_table.h"

namespace {

// The placeholder a named menu shows until an rc section defines it.
constexpr MenuItem Placeholder() {
    // Casting the literals to char* is sound only because MI_STATIC keeps FreeMenuItemStrings and
    // PruneMenuItems away from them; the flag must not be changed on these records.
    return MenuItem{const_cast<char*>("(None) "),
                    const_cast<char*>(""),
                    const_cast<char*>(""),
                    0,
                    const_cast<char*>(""),
                    -1,
                    -1,
                    nullptr,
                    nullptr,
                    MI_STATIC,
                    nullptr,
                    nullptr};
}
// Each menu has its own placeholder record, so links set on one do not show up in another.
MenuItem gDesktopPlaceholder = Placeholder();
MenuItem gTaskbarPlaceholder = Placeholder();
MenuItem gToolbarPlaceholder = Placeholder();
MenuItem gStartButtonPlaceholder = Placeholder();
MenuItem gStartContextPlaceholder = Placeholder();
MenuItem gClockPlaceholder = Placeholder();
MenuItem gXkbPlaceholder = Placeholder();
MenuItem gMACLevelPlaceholder = Placeholder();
MenuItem gPagerPlaceholder = Placeholder();

MenuItem* NewParsedItem(char* name, char* icon, char* context) {
    auto* item = new MenuItem{};
    InitMenuItem(item);
    item->flags = MI_PARSED;
    item->name = name;
    item->icon = icon;
    item->iconContext = context;
    return item;
}

// "!n" names grid cell n; anything else is a pixel coordinate.
int32_t ParsePosition(const char* text) {
    // "!12" gives 100012, cell 12, while "12" gives pixel 12. Text without leading digits counts
    // as 0, not as an error.
    if (text[0] == '!')
        return kMenuItemGridBase + static_cast<int32_t>(std::strtol(text + 1, nullptr, 10));
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

void SetPosition(MenuItem* item, const char* x, const char* y) {
    // A null coordinate leaves the -1 that InitMenuItem set.
    if (x) item->x = ParsePosition(x);
    if (y) item->y = ParsePosition(y);
}

void FreeItem(MenuItem* item) {
    FreeMenuItemStrings(item);
    delete item;
}

struct NamedMenu {
    const char* section;
    MenuItem** items;
};
// DesktopMenu and ExitDialog are not in this table, as SetMenu handles them in branches of their
// own.
const NamedMenu kNamedMenus[] = {
    {"CtrlMenu", &gCtrlMenuItems},
    {"IconMenu", &gIconMenuItems},
    {"DndMenu", &gDndMenuItems},
    {"StartButtonMenu", &gStartButtonMenuItems},
    {"StartContextMenu", &gStartContextMenuItems},
    {"ToolbarMenu", &gToolbarMenuItems},
    {"TaskbarMenu", &gTaskbarMenuItems},
    {"ClockMenu", &gClockMenuItems},
    {"XkbMenu", &gXkbMenuItems},
    {"MACLevelMenu", &gMACLevelMenuItems},
    {"PagerMenu", &gPagerMenuItems},
};

// With the taskbar the exit is reached there: the desktop menu drops its
// exit item (not a leading one) and a separator right after it.
void RemoveDesktopExitItem(MenuItem* list) {
    // The search starts at the second record, so the head never changes and the caller's list
    // pointer stays valid. The list must not be null.
    MenuItem* prev = list;
    for (MenuItem* m = list->next; m; prev = m, m = m->next) {
        if (m->function != ZORWM_EXIT) continue;
        // A, exit, separator, B becomes A, B; without the separator, A, exit, B becomes A, B as
        // well. Neighbours are relinked before anything is freed, and the walk ends after the
        // first exit item.
        MenuItem* after = m->next;
        if (after && after->function == ZORWM_SEPARATOR) {
            prev->next = after->next;
            FreeItem(after);
        } else {
            prev->next = after;
        }
        FreeItem(m);
        return;
    }
}

}  // namespace

// The menus without a placeholder start as null, which is a valid empty list.
MenuItem* gCtrlMenuItems = nullptr;
MenuItem* gDesktopMenuItems = &gDesktopPlaceholder;
MenuItem* gIconMenuItems = nullptr;
MenuItem* gDndMenuItems = nullptr;
MenuItem* gStartButtonMenuItems = &gStartButtonPlaceholder;
MenuItem* gStartContextMenuItems = &gStartContextPlaceholder;
MenuItem* gToolbarMenuItems = &gToolbarPlaceholder;
MenuItem* gTaskbarMenuItems = &gTaskbarPlaceholder;
MenuItem* gClockMenuItems = &gClockPlaceholder;
MenuItem* gXkbMenuItems = &gXkbPlaceholder;
MenuItem* gMACLevelMenuItems = &gMACLevelPlaceholder;
MenuItem* gPagerMenuItems = &gPagerPlaceholder;
MenuItem* gExitDialogItems = nullptr;

unsigned FunctionNumberOf(const char* word) {
    int64_t n = FindFunctionNumber(word);
    // An unknown word yields an item of function 0, the kind SaveItemsAsDesktopEntries skips.
    return n < 0 ? 0 : static_cast<unsigned>(n);
}

MenuItem* NewCommandItem(char* name, char* icon, char* context, char* command) {
    MenuItem* item = NewParsedItem(name, icon, context);
    item->function = kMenuItemCommand;
    // exec is never left null here; even the empty text is a heap copy, because
    // FreeMenuItemStrings will delete[] it.
    item->exec = command ? command : DupMenuText("");
    return item;
}

MenuItem* NewCommandItemAt(char* name, char* icon, char* context, char* command, const char* x,
                           const char* y) {
    MenuItem* item = NewCommandItem(name, icon, context, command);
    SetPosition(item, x, y);
    return item;
}

MenuItem* NewFunctionItem(char* name, char* icon, char* context, const char* function) {
    MenuItem* item = NewParsedItem(name, icon, context);
    // The function word is only looked up, neither stored nor freed, unlike the other three texts,
    // which the record now owns.
    item->function = FunctionNumberOf(function);
    item->exec = DupMenuText("");
    return item;
}

MenuItem* NewFunctionItemAt(char* name, char* icon, char* context, const char* function,
                            const char* x, const char* y) {
    MenuItem* item = NewFunctionItem(name, icon, context, function);
    SetPosition(item, x, y);
    return item;
}

MenuItem* NewSubmenuItem(char* name, char* icon, char* context, MenuItem* children) {
    MenuItem* item = NewParsedItem(name, icon, context);
    item->function = kMenuItemSubmenu;
    item->exec = DupMenuText("");
    // The list is linked, not copied: pruning this record away also prunes its children.
    item->children = children;
    return item;
}

MenuItem* NewExitDialogItem(char* name, char* icon, char* context, const char* function) {
    return NewFunctionItem(name, icon, context, function);
}

MenuItem* NewExitDialogCommandItem(char* name, char* icon, char* context, char* command) {
    return NewCommandItem(name, icon, context, command);
}

MenuItem* CopyMenuItem(const MenuItem* item) {
    if (!item) return nullptr;
    auto* copy = new MenuItem{};
    // A static record is copied as it is, sharing its literals, its links and its MI_STATIC flag.
    // Other records get fresh texts below, and their next and children stay null, so the copy
    // stands alone.
    if (item->flags == MI_STATIC) {
        *copy = *item;
        return copy;
    }
    InitMenuItem(copy);
    copy->flags = item->flags;
    copy->x = item->x;
    copy->y = item->y;
    copy->function = item->function;
    copy->name = DupMenuText(item->name);
    copy->icon = DupMenuText(item->icon);
    copy->iconContext = DupMenuText(item->iconContext);
    copy->exec = DupMenuText(item->exec);
    copy->desktopFile = DupMenuText(item->desktopFile);
    copy->workDir = DupMenuText(item->workDir);
    return copy;
}

MenuItem* SetNextItem(MenuItem* item, MenuItem* next) {
    if (!item) {
        AssertFailed("parse", 1024);
        return nullptr;
    }
    // Overwrites an earlier link without freeing what followed. Returning item lets the result
    // serve as the head of the longer list.
    item->next = next;
    return item;
}

namespace {

// A section that defines a menu again replaces its list: the records read
// from the files before are freed, the static ones (placeholders, built-in
// items, page submenus) stay where they are.
void ReplaceList(MenuItem** items, MenuItem* list) {
    MenuItem* old = *items;
    *items = list;
    // The global already holds the new list, so it never points at freed records. Storing the same
    // list again must free nothing, hence the comparison. A null list empties the menu and does
    // not bring the placeholder back.
    if (old != list) PruneMenuItems(old, MI_STATIC);
}

}  // namespace

void SetMenu(char* section, MenuItem* list) {
    bool stored = true;
    if (std::strcmp(section, "ExitDialog") == 0) {
        ReplaceList(&gExitDialogItems, list);
    } else if (std::strcmp(section, "DesktopMenu") == 0) {
        // Runs before the list is stored, so the records it frees were never reachable through
        // gDesktopMenuItems.
        if (UseTaskbar && list) RemoveDesktopExitItem(list);
        // The templates are added when the lister answers; until then the
        // menu is shown without them.
        CancelDesktopTemplates();
        if (FindTemplateSeparator(list)) StartDesktopTemplates();
        ReplaceList(&gDesktopMenuItems, list);
    } else {
        stored = false;
        for (const NamedMenu& m : kNamedMenus) {
            if (std::strcmp(section, m.section) == 0) {
                // The name must match exactly, case included; otherwise the list is freed below.
                ReplaceList(m.items, list);
                stored = true;
                break;
            }
        }
    }
    // The list of a section that names no menu has no reader.
    if (!stored) PruneMenuItems(list, MI_STATIC);
    // Freed on every path, so section must come from new[] and the caller must not use it
    // afterwards.
    delete[] section;
}
