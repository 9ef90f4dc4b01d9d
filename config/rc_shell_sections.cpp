/*
 * Filters the entries of both sections and forwards them to maker functions that other modules
 * install.
 */
#include "config/rc_shell_sections.h"

#include <cstring>

#include "config/variables.h"

RcIndicatorMaker gRcIndicatorMaker = nullptr;
RcAccessoryMaker gRcAccessoryMaker = nullptr;

// False means only that a setting filtered the entry out; without a maker the result is still
// true. The pager words may stand anywhere in the function text, and a null function or name
// passes its filter.
bool AddIndicator(const char* name, const char* function, const char* tooltip, const char* image,
                  const char* imageContext) {
    // The embedded pager makes the pager switches pointless.
    if (EmbeddedPager && function &&
        (std::strstr(function, "ENABLE_PAGER") || std::strstr(function, "DISABLE_PAGER") ||
         std::strstr(function, "TOGGLE_PAGER")))
        return false;
    if (HideMACLabelIfZero && name && std::strcmp(name, "maclevel") == 0) return false;
    if (gRcIndicatorMaker) gRcIndicatorMaker(name, function, tooltip, image, imageContext);
    return true;
}

ListNode<Accessory>* AddAccessory(const char* image, const char* imageContext, const char* position,
                                  const char* mode) {
    return gRcAccessoryMaker ? gRcAccessoryMaker(image, imageContext, position, mode) : nullptr;
}
