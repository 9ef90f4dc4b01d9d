// The rc-file parser: one call reads the scanner's current input (with its
// includes) to the end or to the first syntax error.
#pragma once

#include "config/rc_scanner.h"

// 0 accepted, 1 syntax error, 2 parse stack exhausted.
int yyparse();
void yyerror(const char* message);

// Reports the syntax error at the token just read. With `unfinished` the
// text before that token was left incomplete: when that text lies in
// another file than the token (an included file ended, or one began), the
// error is that file's, at the line of its last token.
void RcSyntaxError(bool unfinished);
// Where the last parse met its error: the file (empty when none) and line
// that the error message quoted.
extern RcPlace gRcErrorPlace;

// Hands one "Variables" line to the variable table; takes both texts.
void RcSetVariable(char* name, char* value);

// Parses a text as if it were the rc file `name` (includes are read from
// disk); returns what yyparse returns, -1 when the text cannot be read.
int ParseRcString(const char* text, const char* name);
