// Least forms of the constructors of the tray indicators and desktop
// accessories that the [Indicators] and [Accessories] lines make, until the
// tray and the accessories exist: no indicator is made, and an accessory is
// an empty record that keeps none of its texts.
#pragma once

class Indicator;
class Accessory;

// An indicator made from an "Indicators" line; it lists itself in the tray.
Indicator* NewIndicator(const char* function, const char* name, const char* tooltip,
                        const char* image, const char* imageContext);
// An accessory made from an "Accessories" line (the caller lists it).
Accessory* NewAccessory(const char* image, const char* imageContext, const char* position,
                        const char* mode);
