/*
 * Sets up, frees, prunes, prints and searches the chained records that item lists are made of. A
 * record owns its texts as new[] copies unless it is flagged MI_STATIC, so freeing goes by the
 * flags. Tree walks loop along next and recurse into children, so stack depth grows with submenu
 * nesting, not list length.
 */
#include "config/menu_item.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "functions/function_numbers.h"
#include "zorcore/strings.h"

char* DupMenuText(const char* text) { return ZorStrDup(text); }

void InitMenuItem(MenuItem* item) {
    item->name = nullptr;
    item->icon = nullptr;
    item->iconContext = nullptr;
    item->exec = nullptr;
    item->desktopFile = nullptr;
    item->workDir = nullptr;
    item->next = nullptr;
    item->children = nullptr;
    item->function = 0;
    item->x = -1;
    item->y = -1;
    // Marks the record as owning its texts; null texts are harmless to delete[], so a partly
    // filled record can be freed.
    item->flags = MI_BUILT;
}

void FreeMenuItemStrings(MenuItem* item) {
    // Only flags exactly equal to MI_STATIC spare the texts, since literals must not reach
    // delete[].
    if (!item || item->flags == MI_STATIC) return;
    char** texts[] = {&item->name, &item->icon,        &item->iconContext,
                      &item->exec, &item->desktopFile, &item->workDir};
    for (char** t : texts) {
        delete[] * t;
        *t = nullptr;
    }
}

void PrintMenuItems(const MenuItem* list, int depth) {
    for (const MenuItem* m = list; m; m = m->next) {
        for (int i = 0; i < depth; ++i) std::fputs("   ", stderr);
        std::fprintf(stderr, "mItem '%s' '%s' '%s'\n", m->name ? m->name : "(null)",
                     m->icon ? m->icon : "(null)", m->desktopFile ? m->desktopFile : "(null)");
        if (m->children) PrintMenuItems(m->children, depth + 1);
    }
}

MenuItem* PruneMenuItems(MenuItem* list, uint32_t mask) {
    MenuItem* first = nullptr;
    MenuItem* lastKept = nullptr;
    MenuItem* m = list;
    while (m) {
        MenuItem* next = m->next;
        // One shared bit is enough to keep a record, and a kept record's children are left
        // untouched. With mask MI_STATIC, static A, parsed B, static C becomes A linked to C.
        if (m->flags & mask) {
            lastKept = m;
            if (!first) first = m;
        } else {
            // Kept children are static records; the pruned list is not needed.
            PruneMenuItems(m->children, mask);
            // Before the first kept record there is nothing to relink, so the caller must go on
            // with the returned head.
            if (lastKept) lastKept->next = next;
            FreeMenuItemStrings(m);
            delete m;
        }
        m = next;
    }
    return first;
}

bool IsTrashMenuItem(const MenuItem* item) {
    return item && item->desktopFile && *item->desktopFile &&
           std::strstr(item->desktopFile, "mytrash.desktop");
}

int GetMenuItemFileArgKind(const MenuItem* item) {
    if (!item || !item->desktopFile || !item->exec || !*item->exec) return 0;
    size_t n = std::strlen(item->desktopFile);
    // Needs at least one character before the 8-character suffix: "a.desktop" passes, ".desktop"
    // alone does not.
    if (n <= 8 || std::strcmp(item->desktopFile + n - 8, ".desktop") != 0) return 0;
    // The first test that hits decides, so "app %U %f" gives 1.
    if (std::strstr(item->exec, "%f")) return 1;
    if (std::strstr(item->exec, "%F")) return 2;
    if (std::strstr(item->exec, "%u")) return 3;
    if (std::strstr(item->exec, "%U")) return 4;
    return 0;
}

namespace {

// The "-e " that follows the terminal's name in a command line, or null.
const char* TerminalTail(const char* text, const char* terminal) {
    const char* t = std::strstr(text, terminal);
    return t ? std::strstr(t + std::strlen(terminal), "-e ") : nullptr;
}

// Terminal options before "-e " are ignored: for command "xterm -bg red -e top", both "xterm -e
// top" and plain "top" match.
bool CommandMatches(const char* exec, const char* command) {
    for (const char* terminal : {"xterm", "did-azir"}) {
        const char* cmdTail = TerminalTail(command, terminal);
        if (!cmdTail) continue;
        const char* execTail = TerminalTail(exec, terminal);
        if (execTail) return std::strcmp(execTail, cmdTail) == 0;
        return std::strcmp(exec, cmdTail + 3) == 0;
    }
    return std::strcmp(exec, command) == 0;
}

MenuItem* FindByLabel(MenuItem* list, const char* label, const char* command, uint32_t mask) {
    for (MenuItem* m = list; m; m = m->next) {
        // Children are tried before the submenu's own label, even when mask rules out the submenu
        // itself. Here mask excludes records, whereas in PruneMenuItems it keeps them.
        if (m->function == kMenuItemSubmenu && m->children) {
            if (MenuItem* hit = FindByLabel(m->children, label, command, mask)) return hit;
        }
        if (!m->name || std::strcmp(m->name, label) != 0) continue;
        if (command && *command) {
            if (!m->exec || !*m->exec || !CommandMatches(m->exec, command)) continue;
        }
        if (m->flags & mask) continue;
        return m;
    }
    return nullptr;
}

}  // namespace

MenuItem* FindMenuItemByCommand(MenuItem* list, const char* name, const char* command,
                                uint32_t mask) {
    if (!name) return nullptr;
    char label[255];
    std::strncpy(label, name, 254);
    // strncpy writes no terminator when the name fills all 254 bytes.
    label[254] = '\0';
    for (char* c = label; *c; ++c)
        if (*c == '\n') *c = ' ';
    return FindByLabel(list, label, command, mask);
}

int CountMenuItems(const MenuItem* list) {
    int n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

MenuItem* GetLastMenuItem(MenuItem* list) {
    if (!list) return nullptr;
    while (list->next) list = list->next;
    return list;
}
