#include "shell/page_change.h"

#include <cstdio>
#include <cstring>

#include "core/list.h"
#include "shell/indicator.h"
#include "shell/quick_launch.h"
#include "widgets/tooltip.h"
#include "wm/desktop.h"

void AfterPageChange(int page) {
    // The pager's tray indicators name the page they lead to.
    ListIterator<Indicator> it(gIndicators);
    while (Indicator* i = it.Next()) {
        if (!i->functionString || std::strcmp(i->functionString, "ZORWM_ENABLE_PAGER") != 0 ||
            !i->tooltip)
            continue;
        char text[512];
        std::snprintf(text, sizeof text, "%s (%d)\n", i->tooltipText ? i->tooltipText : "",
                      page + 1);
        i->tooltip->SetText(text);
    }
    MarkToolbarPageButtons(page);
    // The new page's own wallpaper, or the common one; the icons, made
    // before it was set, are drawn again over it.
    gDesktop.SetWallPaper();
    gDesktop.RedrawIcons();
}
