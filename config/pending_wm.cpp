#include "config/pending_wm.h"
