// Quick-launch buttons that go to a page: the one of the page on the screen
// is drawn held down, so that the row of page buttons tells where one is.
#include <cstdlib>
#include <cstring>

#include "config/menu_item.h"
#include "core/list.h"
#include "shell/paging.h"
#include "shell/quick_launch.h"

namespace {
constexpr char kGotoPaging[] = "_GOTO_PAGING ";
}

const char* ToolbarGotoPagingArgument(const char* command) {
    const char* at = command && *command ? std::strstr(command, kGotoPaging) : nullptr;
    return at ? at + sizeof kGotoPaging - 1 : nullptr;
}

long ToolbarGotoPage(const char* command) {
    const char* arg = ToolbarGotoPagingArgument(command);
    if (!arg) return -1;
    char* end = nullptr;
    const long page = std::strtol(arg, &end, 10);
    return end == arg || page < 0 ? -1 : page;
}

void MarkToolbarPageButtons(int page) {
    ListIterator<ToolbarButton> it(gToolbarButtons);
    while (ToolbarButton* b = it.Next()) {
        if (!b->item || !ToolbarGotoPagingArgument(b->item->exec)) continue;
        const bool mark = ToolbarGotoPage(b->item->exec) == static_cast<long>(page) + 1;
        b->heldDown = mark;
        b->Draw();
    }
}

void MarkToolbarPageButtons() {
    MarkToolbarPageButtons(gPaging && !gPaging->IsOff() ? gPaging->PageNumberAt(nullptr) : 0);
}
