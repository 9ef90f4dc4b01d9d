/*
 * Quotes text for a shell command line, taking null as empty.
 */
#include "core/shell_word.h"

#include "zorcore/paths.h"

std::string ShellQuoteWord(const char* text) {
    char* quoted = ZorShellQuote(text ? text : "");
    std::string word = quoted ? quoted : "''";
    delete[] quoted;
    return word;
}
