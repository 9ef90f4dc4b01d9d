// The constructor of the desktop accessories that the [Accessories] lines
// make.
#pragma once

class Accessory;

// An accessory made from an "Accessories" line (the caller lists it).
Accessory* NewAccessory(const char* image, const char* imageContext, const char* position,
                        const char* mode);
