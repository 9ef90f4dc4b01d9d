// Assigning a configuration variable by its rc keyword.
#pragma once

// Parses `value` by the type of the variable `name` (looked up in gVarHash)
// and stores it; every refusal is logged as "<line>: ..." and leaves the
// variable unchanged. The arguments stay the caller's: a string setting
// gets its own copy of the value (a copy made earlier by this function is
// released when replaced).
void SetVariable(const char* name, const char* value);

// Gives a string setting its own copy of value, or null for a null value;
// the text it held is released when this function made it.
void SetOwnedText(char** variable, const char* value);

// Decimal value of a text with a '.'; infinity when it has none.
double ParseDecimal(const char* text);
