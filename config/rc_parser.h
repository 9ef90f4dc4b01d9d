// The rc-file parser: one call reads the scanner's current input (with its
// includes) to the end or to the first syntax error.
#pragma once

// 0 accepted, 1 syntax error, 2 parse stack exhausted.
int yyparse();
void yyerror(const char* message);

// Hands one "Variables" line to the variable table; takes both texts.
void RcSetVariable(char* name, char* value);

// Parses a text as if it were the rc file `name` (includes are read from
// disk); returns what yyparse returns, -1 when the text cannot be read.
int ParseRcString(const char* text, const char* name);
