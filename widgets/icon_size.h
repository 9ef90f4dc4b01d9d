// Icon sizes that fit a bar or button.
#pragma once

// The icon size for a button or bar height: 16 below 26, 22 below 36, 32
// below 51, 48 below 66, else 64.
int IconSizeForHeight(int height);
