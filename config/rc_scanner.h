// The rc-file scanner: turns one rc file (and the files it includes) into
// tokens for the parser, and keeps the file name and line number that every
// configuration message quotes.
#pragma once
#include <cstdio>

// Line number in the current file; configuration messages begin with it.
extern int gRcLineNumber;
// Name of the file being scanned (the name as given or as written after
// "include"), cut to 255 characters.
extern char gRcCurrentFile[256];
// Name of the file the loader opened for the last parse (the outermost).
extern char gRcOuterFile[256];
// Include depth, 0 in the file the loader opened.
extern int gRcIncludeDepth;

// Where a token was read: its file name (as in gRcCurrentFile) and line.
struct RcPlace {
    char file[256];
    int line;
};
// The places of the last token the scanner returned and of the one before
// it (file "" before any). A syntax error is blamed on one of the two.
extern RcPlace gRcTokenPlace;
extern RcPlace gRcPreviousTokenPlace;

// Starts a parse of `in` (owned by the caller, who closes it): drops what an
// earlier parse left open, sets line 1 and the current file name, and
// forgets the token places. A null `in` only lets go of the previous stream
// and included files.
void RcScanFile(FILE* in, const char* name);

// True when the word names a window-manager function ("ZORWM_...").
bool IsFunctionName(const char* word);

int yylex();
