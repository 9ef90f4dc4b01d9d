// The ranges of the numeric settings (variable_ranges.def): every number
// read from an rc file or set at run time is brought into the range the
// program can use, with a log line, before any code sees it.
#pragma once
#include <cstdint>
#include <string>

#include "config/variables.h"

struct VariableRange {
    const char* name;
    double smallest;
    double largest;
};

// True for the types whose values are numbers (natural, positive, decimal,
// position, size, geometry).
bool IsNumericVariableType(uint32_t type);
// The range of a setting, null when it has none.
const VariableRange* FindVariableRange(const char* name);

// Reads a decimal integer, saturated to the 32-bit range (no wrap-around
// of a value written too long).
int32_t ParseSaturatedInt(const char* text);

// Brings the value of the row's variable into its range; logs the change
// with the rc line number (`line` < 0: no line number). True when the
// value changed.
bool ClampVariable(const VariableEntry* row, int line);

// The run-time check: false, with a log line, when `value` for the
// setting `key` lies outside its range (the setting is then left as it
// is); true when it is in range or the key is no numeric setting.
bool ValueInRange(const char* key, const char* value);
