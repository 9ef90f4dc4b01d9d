#include "config/pending_parser.h"

#include "shell/icon.h"

// The shell's indicator does not exist yet: nothing to create.
Indicator* NewIndicator(const char*, const char*, const char*, const char*, const char*) {
    return nullptr;
}

Accessory* NewAccessory(const char*, const char*, const char*, const char*) {
    return new Accessory();
}
