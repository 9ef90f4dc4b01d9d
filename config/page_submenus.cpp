/*
 * Links a static submenu record into each of three menu item lists and hangs a newly allocated
 * block of page items under it. AddPageSubmenus drives the rest: it takes out what an earlier call
 * installed, then fills a row of the table and asks InsertSubmenu to link it. A row whose pages
 * pointer is not null counts as installed, so a row that finds no place is freed at once and the
 * next call passes over it.
 */
#include "config/page_submenus.h"

#include <cstdio>
#include <cstring>

#include "config/menu_item.h"
#include "config/named_menus.h"
#include "config/variables.h"
#include "functions/function_numbers.h"
#include "shell/pager.h"
#include "shell/paging.h"
#include "zorcore/messages.h"

namespace {

struct PageSubmenu {
    MenuItem** list;
    const char* command;  // with the page number for %d
    int separator;        // the submenu goes before this separator (1 = first)
    MenuItem record;      // static, named by message 92
    MenuItem* pages;      // one block of page items, or null
    int count;
};

PageSubmenu gPageSubmenus[] = {
    {&gDesktopMenuItems, "duz-ezavez ZORWM_GOTO_PAGING %d", 1, {}, nullptr, 0},
    {&gCtrlMenuItems, "duz-ezavez ZORWM_MOVE_TO_PAGE %d", 1, {}, nullptr, 0},
    {&gIconMenuItems, "duz-ezavez ZORWM_ICON_SEND_TO_PAGE %d", 2, {}, nullptr, 0},
};

const char* SubmenuName() { return GetZorWMMessage(92, "To the desktop"); }

void InitRecord(MenuItem* r) {
    InitMenuItem(r);
    r->name = const_cast<char*>(SubmenuName());
    r->icon = const_cast<char*>("");
    r->iconContext = const_cast<char*>("");
    r->exec = const_cast<char*>("");
    r->function = kMenuItemSubmenu;
    r->flags = MI_STATIC;
}

void FreePages(PageSubmenu& s) {
    for (int i = 0; i < s.count; ++i) FreeMenuItemStrings(&s.pages[i]);
    delete[] s.pages;
    s.pages = nullptr;
    s.count = 0;
    s.record.next = nullptr;
    s.record.children = nullptr;
}

void RemoveSubmenu(PageSubmenu& s) {
    MenuItem* first = *s.list;
    if (first) {
        const char* name = SubmenuName();
        // The search starts at the second item because InsertSubmenu never makes the record the
        // head. Unlinking has to come before FreePages, which clears the next pointer needed here.
        for (MenuItem* prev = first; prev->next; prev = prev->next) {
            MenuItem* m = prev->next;
            if (m->function == kMenuItemSubmenu && m->name && std::strcmp(m->name, name) == 0) {
                prev->next = m->next;
                break;
            }
        }
    }
    FreePages(s);
}

// Links the record in front of the wanted separator; false without one.
bool InsertSubmenu(PageSubmenu& s) {
    MenuItem* first = *s.list;
    if (!first) return false;
    // The loop below looks only at successors, so a separator at the head is counted here. With
    // separator 2 it gives seen = 1 and the next separator is the target; with separator 1 it is
    // not counted, and the record goes before the next one.
    int seen = first->function == ZORWM_SEPARATOR && s.separator > 1 ? 1 : 0;
    for (MenuItem* prev = first; prev->next; prev = prev->next) {
        if (prev->next->function != ZORWM_SEPARATOR || ++seen < s.separator) continue;
        s.record.next = prev->next;
        prev->next = &s.record;
        return true;
    }
    return false;
}

int PageCountFromGrid() {
    if (!UsePager || !gPager || !gPaging) return 0;
    int n = gPaging->columns * gPaging->rows;
    // A grid of 3 columns and 2 rows gives 6; a single page gives 0, which adds no submenu.
    return n >= 2 ? n : 0;
}

}  // namespace

void AddPageSubmenus(int count) {
    if (count < 0) count = PageCountFromGrid();
    for (PageSubmenu& s : gPageSubmenus)
        if (s.pages) RemoveSubmenu(s);
    if (count < 2) return;
    for (PageSubmenu& s : gPageSubmenus) {
        InitRecord(&s.record);
        s.pages = new MenuItem[count];
        s.count = count;
        for (int i = 0; i < count; ++i) {
            MenuItem* p = &s.pages[i];
            InitMenuItem(p);
            char text[64];
            std::snprintf(text, sizeof text, "%d", i + 1);
            p->name = DupMenuText(text);
            // Pages are numbered from 1 in both texts: i = 0 gives the name "1" and a command
            // ending in "PAGE 1" or "PAGING 1".
            std::snprintf(text, sizeof text, s.command, i + 1);
            p->exec = DupMenuText(text);
            p->function = kMenuItemCommand;
            p->next = i + 1 < count ? &s.pages[i + 1] : nullptr;
        }
        s.record.children = s.pages;
        if (!InsertSubmenu(s)) FreePages(s);
    }
}
