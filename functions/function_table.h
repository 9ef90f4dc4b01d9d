// The table of named functions, the name-to-number hash and the Shift twins
// that menus apply.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/hash_table.h"
#include "functions/function_numbers.h"

struct FunctionEntry {
    const char* name;
    int64_t number;  // read by the executors as a 32-bit function number
};

constexpr size_t kFunctionTableSize = 186;
extern const FunctionEntry gFunctionTable[kFunctionTableSize];

struct FunctionRemap {
    int32_t number;
    int32_t mask;  // modifier bit; 1 = Shift
    int32_t alternative;
};

// Ends with a row {0, 0, 0}.
extern const FunctionRemap gFunctionRemapTable[];

// Name -> pointer to the row's number. Built by BuildFunctionHash; the keys
// are the table's own strings.
extern HashTable<const int64_t>* gFuncNameHash;

// Destroys a previous table and builds a new one over every named row.
void BuildFunctionHash();

// Exact, case-sensitive lookup; null or empty names are never found.
// Returns the function number, or -1 when no function has that name.
int64_t FindFunctionNumber(const char* name);

// Writes prefix, name and suffix for every row, in stored order, to standard
// output. A null prefix or suffix counts as empty.
void PrintFunctionNames(const char* prefix, const char* suffix);

// The twin of a function under a modifier mask (Shift turns an "all windows"
// function into its current-screen form and back); unchanged without one.
uint32_t MapFunctionCode(uint32_t number, uint32_t modifierMask);
