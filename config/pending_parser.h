// Stand-ins for the constructors of the shell's tray indicators and desktop
// accessories that take their rc texts, until the shell's own classes have
// them (owner: shell). Each copies the texts it is given.
#pragma once

class Indicator;
class Accessory;

// An indicator made from an "Indicators" line; it lists itself in the tray.
Indicator* NewIndicator(const char* function, const char* name, const char* tooltip,
                        const char* image, const char* imageContext);
// An accessory made from an "Accessories" line (the caller lists it).
Accessory* NewAccessory(const char* image, const char* imageContext, const char* position,
                        const char* mode);
