#include "config/pending_wm.h"

class DecorTheme* gDecorTheme = nullptr;
