#include "config/rc_shell_sections.h"

#include <cstring>

#include "shell/accessory.h"
#include "config/variables.h"
#include "shell/indicator.h"
#include "wm/desktop.h"

bool AddIndicator(const char* name, const char* function, const char* tooltip, const char* image,
                  const char* imageContext) {
    // The embedded pager makes the pager switches pointless.
    if (EmbeddedPager && function &&
        (std::strstr(function, "ENABLE_PAGER") || std::strstr(function, "DISABLE_PAGER") ||
         std::strstr(function, "TOGGLE_PAGER")))
        return false;
    if (HideMACLabelIfZero && name && std::strcmp(name, "maclevel") == 0) return false;
    // The indicator lists itself in the tray (or among the programs whose
    // window is to dock); one whose function is unknown stays unlisted.
    Indicator* indicator = new Indicator(function, name, tooltip, image, imageContext);
    if (!gIndicators.Contains(indicator) && !gExternalTrayItems.Contains(indicator))
        delete indicator;
    return true;
}

ListNode<Accessory>* AddAccessory(const char* image, const char* imageContext, const char* position,
                                  const char* mode) {
    return gDesktop.accessories.InsertTail(NewAccessory(image, imageContext, position, mode));
}
