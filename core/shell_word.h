// Texts put into a command line that a shell runs, as one word each.
#pragma once
#include <string>

// The text as a single shell word: 'text', with every ' written as '\''.
// Nothing inside is interpreted by the shell.
std::string ShellQuoteWord(const char* text);
