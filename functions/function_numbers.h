// The function numbers live below every layer that names them.
#pragma once
#include "core/function_numbers.h"
