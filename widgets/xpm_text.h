// The XPM text parser: turns XPM source text into the string array that
// libXpm's data reader takes, refusing text whose header, colour lines or
// pixel rows would make that reader run past the strings. No X calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct XpmArray {
    int width = 0, height = 0, colors = 0, cpp = 0;
    // Header written anew, then colors colour lines, then height rows of
    // exactly width x cpp characters.
    std::vector<std::string> strings;
};

// The next double-quoted string from *cursor (count *remaining): its start
// and length; the cursor moves behind the closing quote. False when no
// complete string follows (also when nothing follows the closing quote).
bool NextXpmString(const char** cursor, size_t* remaining, const char** start, size_t* length);

// Reads the four header numbers (width, height, colours, characters per
// pixel) with range checks; false unless four numbers fit in an int.
bool ParseXpmHeader(const char* text, size_t length, int values[4]);

// True when text holds a well-formed XPM: all four header numbers
// positive, the counts and the pixel data fit in the rest of the text,
// colour lines of at least cpp characters, rows of exactly width x cpp.
// The header string is at least minHeader characters long (8 for the
// pictures built in and ANIM frames; "1 1 1 1" is the shortest that
// holds four numbers).
bool ParseXpmText(const char* text, size_t length, XpmArray* out, size_t minHeader = 8);

// Turns a colour name of an XPM colour line into 0xRRGGBB; false when the
// name is unknown.
using XpmColourLookup = bool (*)(const char* name, uint32_t* rgb);

// The pixels of a parsed XPM as ARGB (alpha in the top byte), row by row:
// "None" is transparent, "#" colours are read here, other names go to
// lookup (black when it is null or does not know them). False when a row
// holds a pixel that no colour line defines.
bool XpmToArgb(const XpmArray& xpm, XpmColourLookup lookup, std::vector<uint32_t>* pixels);
