#include "config/rc_shell_sections.h"

#include <cstring>

#include "config/pending_parser.h"
#include "config/variables.h"
#include "wm/desktop.h"

bool AddIndicator(const char* name, const char* function, const char* tooltip, const char* image,
                  const char* imageContext) {
    // The embedded pager makes the pager switches pointless.
    if (EmbeddedPager && function &&
        (std::strstr(function, "ENABLE_PAGER") || std::strstr(function, "DISABLE_PAGER") ||
         std::strstr(function, "TOGGLE_PAGER")))
        return false;
    if (HideMACLabelIfZero && name && std::strcmp(name, "maclevel") == 0) return false;
    // The indicator lists itself in the tray.
    NewIndicator(function, name, tooltip, image, imageContext);
    return true;
}

ListNode<Accessory>* AddAccessory(const char* image, const char* imageContext, const char* position,
                                  const char* mode) {
    return gDesktop.accessories.InsertTail(NewAccessory(image, imageContext, position, mode));
}
