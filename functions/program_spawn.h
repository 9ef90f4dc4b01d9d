// Starting helper programs lives in core/spawn.h.
#pragma once
#include "core/spawn.h"
