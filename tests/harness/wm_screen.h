// Screen state for unit tests of the window geometry: one screen of the
// given size, the work area the whole screen, no Xinerama neighbours and a
// root record of that size (deleted by TearDownScreen).
#pragma once
#include "config/variables.h"
#include "core/screens.h"
#include "wm/lumo.h"

namespace harness {

inline void SetUpScreen(int width, int height) {
    ZorDesktopWidth = width;
    ZorDesktopHeight = height;
    gScreenRect = Rect{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    gWorkArea = gScreenRect;
    gAreaRightOfPrimary = Rect{};
    gAreaBelowPrimary = Rect{};
    gRootLumo = new Lumo;
    gRootLumo->frameRect = gScreenRect;
}

inline void TearDownScreen() {
    delete gRootLumo;
    gRootLumo = nullptr;
}

}  // namespace harness
