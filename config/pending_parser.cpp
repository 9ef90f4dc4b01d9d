#include "config/pending_parser.h"

#include "shell/icon.h"

Accessory* NewAccessory(const char*, const char*, const char*, const char*) {
    return new Accessory();
}
