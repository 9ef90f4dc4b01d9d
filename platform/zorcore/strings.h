// Text helpers and string lists on List<char>. Every string the platform
// layer hands out as "new" is a char array from new[]: free it with delete[].
#pragma once
#include <cstddef>

#include "core/list.h"

// Copy of s as a new[] array (null for null).
char* ZorStrDup(const char* s);

// Appends copies of every string of src to dst; answers the number copied.
int CopyStringList(List<char>* dst, const List<char>* src);

// The first stored string equal to s (ignoreCase: ASCII case folded), or null.
char* ListFindString(List<char>* list, const char* s, bool ignoreCase);

// Splits text at separator and appends each piece (also empty ones between
// two separators) to list. With escaped, a backslash takes the next byte
// literally, so pieces made by ListToString(..., true) come back unchanged.
// Answers the number of pieces appended; null or empty text appends none.
int ListFromString(List<char>* list, const char* text, char separator, bool escaped);

// Joins the strings with separator into out (size bytes with the NUL). With
// escaped, separators and backslashes inside a string get a backslash.
// False when the text did not fit (out then holds the entries that did).
bool ListToString(const List<char>* list, char* out, size_t size, char separator, bool escaped);

// Frees the strings of a List<char> and empties it.
void FreeStringList(List<char>* list);

// True when the bytes (len < 0: up to the NUL) are well-formed UTF-8.
bool isValidUtf8(const char* s, int len = -1);

// Converts UTF-8 into KOI8-R (characters KOI8-R lacks become '?'). False
// when it did not fit (out then holds the converted start, terminated).
bool utf2koi(const char* in, char* out, size_t size);

// Decodes %XX escapes of in into out; true when something was decoded and
// the result is valid UTF-8.
bool isEscapedUtf8(const char* in, char* out, size_t size);

// Pointer to the extension (after the last '.') of the file name's last
// component when it has 1 to maxLen characters, else null.
const char* fileNameExtension(const char* name, int maxLen);
