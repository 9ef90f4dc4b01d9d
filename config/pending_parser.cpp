/*
 * Allocates an accessory from the four texts; the caller owns the result.
 */
#include "config/pending_parser.h"

#include "shell/accessory.h"

Accessory* NewAccessory(const char* image, const char* imageContext, const char* position,
                        const char* mode) {
    return new Accessory(image, imageContext, position, mode);
}
