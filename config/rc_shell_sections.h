// The "Indicators" and "Accessories" sections: tray indicators and desktop
// accessories created while the rc file is read.
#pragma once
#include "core/list.h"

class Accessory;

// Creates a tray indicator unless the settings make it pointless; false when
// it was filtered out.
bool AddIndicator(const char* name, const char* function, const char* tooltip, const char* image,
                  const char* imageContext);
// Creates an accessory and appends it to the desktop's accessory list.
ListNode<Accessory>* AddAccessory(const char* image, const char* imageContext, const char* position,
                                  const char* mode);

// The makers of the sections' objects, set by the tray indicators' and the
// accessories' modules (from their static initialisers). Null: the entry
// is dropped. The indicator lists itself where it belongs (or goes).
using RcIndicatorMaker = void (*)(const char* name, const char* function, const char* tooltip,
                                  const char* image, const char* imageContext);
extern RcIndicatorMaker gRcIndicatorMaker;
using RcAccessoryMaker = ListNode<Accessory>* (*)(const char* image, const char* imageContext,
                                                  const char* position, const char* mode);
extern RcAccessoryMaker gRcAccessoryMaker;
