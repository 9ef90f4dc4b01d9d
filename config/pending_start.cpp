#include "config/pending_start.h"

