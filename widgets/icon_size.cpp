/*
 * Picks an icon size by ascending height limits: 35 gives 22, 36 gives 32.
 */
#include "widgets/icon_size.h"

int IconSizeForHeight(int height) {
    if (height < 26) return 16;
    if (height < 36) return 22;
    if (height < 51) return 32;
    if (height < 66) return 48;
    return 64;
}
