// The configuration variables: every setting is a global named by its rc
// keyword. gVarTable binds each keyword to its type code and address; the
// parser assigns variables by name through SetVariable.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

#include "core/hash_table.h"
#include "core/list.h"
#include "core/rect.h"

// Type codes of the table rows.
enum VariableType : uint32_t {
    VAR_CHAR = 0,
    VAR_STRING = 1,
    VAR_INTEGER = 2,
    VAR_NATURAL = 3,
    VAR_POSITIVE = 4,
    VAR_DECIMAL = 5,
    VAR_COLOR = 6,
    VAR_BOOLEAN = 7,
    VAR_TASKBAR_POSITION = 8,
    VAR_GEOMETRY = 9,
    VAR_POSITION = 10,
    VAR_POSITION2 = 11,
    VAR_SIZE = 12,
    VAR_GRAD_STYLE = 13,
    VAR_KEY_MASK = 14,
    VAR_OPACITY = 15,
};

// Values of TaskbarPosition.
enum { TASKBAR_BOTTOM = 0, TASKBAR_TOP = 1, TASKBAR_LEFT = 2, TASKBAR_RIGHT = 3 };

// Values of the gradient-style settings.
enum {
    GRAD_NORMAL = 0,
    GRAD_TOP_TO_BOTTOM = 1,
    GRAD_LEFT_TO_RIGHT = 2,
    GRAD_CENTER_TO_TOP_BOTTOM = 3,
    GRAD_CENTER_TO_LEFT_RIGHT = 4,
    GRAD_CENTER_TO_ALL = 5,
    GRAD_FROM_BUTTON = 6,
};

struct VariableEntry {
    const char* name;  // the rc keyword
    uint32_t type;     // VariableType
    void* variable;    // address of the global
};

constexpr int kVarCount = 379;
extern VariableEntry gVarTable[kVarCount];

// Exists only while an rc file is parsed (built and deleted by the loaders).
extern HashTable<VariableEntry>* gVarHash;

// Builds gVarHash from all rows of gVarTable (table order, each row at the
// head of its chain); a previous table is deleted first.
void BuildVarHash();
void DeleteVarHash();

// Row of a keyword (exact, case-sensitive) or null; walks the table, so it
// works also while gVarHash does not exist.
VariableEntry* FindVariable(const char* name);
// Row whose variable lives at `address`, or null.
VariableEntry* FindVariableByAddress(const void* address);

// Sets the defaults that are not constants (folders and texts of the
// platform library). Runs once; later calls do nothing.
void InitVariableDefaults();

#define DAROD_VAR(name, code, type, ...) extern type name;
#include "config/variables.def"

// Other settings of this unit that are no rc keywords (the saved pager
// geometry and the run-time pager-on-top state live with the functions
// that use them, functions/function.h).
extern const char* gStartButtonLabel;    // message 133 " Start"
extern const char* gStartButtonTooltip;  // message 134
extern const char* gMinimizeTooltip;     // message 135
extern const char* gMaximizeTooltip;     // message 136
extern const char* gCloseTooltip;        // message 137
extern const char* gRestoreTooltip;      // message 138
extern List<char> gStartMenuExtraDirs;   // folders the start-menu loader read
