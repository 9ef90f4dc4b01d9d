/*
 * Turns the text of one configuration assignment into a typed value and stores it in the matching
 * program variable. SetVariable finds the table row by name, and the row's type selects the parser
 * and the cast of its untyped pointer. Most cases parse into a local first and store on success,
 * so a bad text leaves the old value in place; ClampVariable then limits the result. String copies
 * are recorded in one process-wide set shared by SetVariable and SetOwnedText, which tells texts
 * that may be freed from defaults that must not be.
 */
#include "config/set_variable.h"

#include <X11/Xutil.h>
#include <strings.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "config/opacity.h"
#include "config/rc_keys.h"
#include "config/rc_scanner.h"
#include "config/variable_ranges.h"
#include "config/variables.h"
#include "core/geometry.h"
#include "core/log.h"
#include "widgets/colors.h"

namespace {

// Strings this unit copied into string settings; only those are released
// when a later assignment replaces them (defaults and platform texts are
// owned elsewhere). The set lives to the very end of the process, so a
// copy stays reachable even after other code replaced the setting.
std::unordered_set<char*>& OwnedStrings() {
    static auto* owned = new std::unordered_set<char*>;
    return *owned;
}

// The new copy is made before the old text is released, so value may point into the setting's own
// text. When memory runs out the setting keeps its old text.
void SetString(char** variable, const char* value) {
    char* copy = strdup(value);
    if (!copy) return;
    auto& owned = OwnedStrings();
    // erase returns 1 just for a pointer recorded in the set. A default such as a string literal
    // gives 0 and is merely replaced; freeing it would be undefined.
    if (*variable && owned.erase(*variable)) std::free(*variable);
    *variable = copy;
    owned.insert(copy);
}

// The position in this list is the number stored in the setting, so reordering the names changes
// their meaning: "Normal" is 0 and "FromButton" is 6.
const char* const kGradStyles[] = {
    "Normal",      "TopToBottom", "LeftToRight", "CenterToTopBottom", "CenterToLeftRight",
    "CenterToAll", "FromButton"};
const char* const kTaskbarPositions[] = {"Bottom", "Top", "Left", "Right"};

// The comparison is case-sensitive, and -1 means that no name matched.
int IndexOf(const char* const* names, int count, const char* value) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], value) == 0) return i;
    return -1;
}

// Stores the offsets (x, y) or the size (columns, rows) of an X geometry
// text; parts the text does not give stay as they were.
void StoreGeometryPair(const char* value, bool offsets, IntPair* pair) {
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    // The mask tells which parts were present: "+10" sets XValue alone, so only the first offset
    // changes. The sign bits are not kept, so "-0" is stored like "+0", while "-20+30" gives -20
    // and 30.
    int mask = XParseGeometry(value, &x, &y, &w, &h);
    if (offsets) {
        if (mask & XValue) pair->first = x;
        if (mask & YValue) pair->second = y;
    } else {
        if (mask & WidthValue) pair->first = static_cast<int32_t>(w);
        if (mask & HeightValue) pair->second = static_cast<int32_t>(h);
    }
}

// A number written too long saturates instead of wrapping around.
int32_t ToInt32(const char* value) { return ParseSaturatedInt(value); }

}  // namespace

void SetOwnedText(char** variable, const char* value) {
    if (!variable) return;
    if (value) {
        SetString(variable, value);
        return;
    }
    // The same set serves SetVariable, so a copy made there is released here too; a text from
    // elsewhere is just dropped from the setting.
    if (*variable && OwnedStrings().erase(*variable)) std::free(*variable);
    *variable = nullptr;
}

// The digits after the dot are divided by ten to the power of their count: "12.25" gives 12 plus
// 25/100, and "3." gives 3. Without a dot the result is infinity, which SetVariable's range test
// refuses.
double ParseDecimal(const char* text) {
    const char* dot = text ? std::strchr(text, '.') : nullptr;
    if (!dot) return INFINITY;
    double fraction = 0.0;
    size_t fracLen = std::strlen(dot + 1);
    if (fracLen)
        fraction = std::strtol(dot + 1, nullptr, 10) / std::pow(10.0, static_cast<double>(fracLen));
    char whole[17];
    size_t wholeLen = static_cast<size_t>(dot - text);
    // The buffer holds 16 characters and the terminator; a longer integer part is cut to fit.
    if (wholeLen > 16) wholeLen = 16;
    std::memcpy(whole, text, wholeLen);
    whole[wholeLen] = '\0';
    double integer = ToInt32(whole);
    // The sign of the integer part applies to the whole number ("-0.5" too).
    const char* p = whole;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    // The character is tested, not the number, because "-0" parses to 0 and loses its sign. For
    // "-2.5" the result is -2 - 0.5.
    return *p == '-' ? integer - fraction : integer + fraction;
}

void SetVariable(const char* name, const char* value) {
    const int line = gRcLineNumber;
    if (!name) {
        LogMessage("%d: NULL(empty) variable name", line);
        return;
    }
    if (!value) {
        LogMessage("%d: NULL(empty) value of '%s'", line, name);
        return;
    }
    VariableEntry* row = gVarHash ? gVarHash->Find(name) : nullptr;
    if (!row) {
        LogMessage("%d: '%s' is unknown variable", line, name);
        return;
    }
    // The pointer carries no type of its own: the row's type must match the variable's real type,
    // or the casts below write the wrong number of bytes.
    void* var = row->variable;
    // Cases leave by break, not return, so the clamping after the switch runs whichever case was
    // taken.
    switch (row->type) {
        case VAR_CHAR:
            if (*value) *static_cast<char*>(var) = value[0];
            break;
        case VAR_STRING:
            // An empty text is ignored, so an assignment here cannot clear a string; SetOwnedText
            // with null does that.
            if (*value) SetString(static_cast<char**>(var), value);
            break;
        case VAR_INTEGER:
            *static_cast<int*>(var) = ToInt32(value);
            break;
        case VAR_NATURAL: {
            // Zero is accepted here, unlike in the positive case below.
            int32_t n = ToInt32(value);
            if (n < 0)
                LogMessage("%d: '%s' is not natural number", line, value);
            else
                *static_cast<int*>(var) = n;
            break;
        }
        case VAR_POSITIVE: {
            int32_t n = ToInt32(value);
            if (n <= 0)
                LogMessage("%d: '%s' is not positive number", line, value);
            else
                *static_cast<int*>(var) = n;
            break;
        }
        case VAR_DECIMAL: {
            double d = ParseDecimal(value);
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // refused together with the infinities.
            if (!(d >= -DBL_MAX && d <= DBL_MAX))
                LogMessage("%d: '%s'=%f is not floating point number", line, value, d);
            else
                *static_cast<double*>(var) = d;
            break;
        }
        case VAR_COLOR: {
            // "qt" is resolved by the theme import, "auto" by the code using it.
            if (strcasecmp(value, "qt") == 0 || strcasecmp(value, "auto") == 0) break;
            // The lookup works on a copy, so the setting stays intact whatever a failed lookup
            // leaves in it.
            XColor c = *static_cast<XColor*>(var);
            if (GetColorByName(value, &c) != 0)
                LogMessage("%d: '%s' is invalid color", line, value);
            else
                *static_cast<XColor*>(var) = c;
            break;
        }
        case VAR_BOOLEAN:
            if (strcasecmp(value, "true") == 0)
                *static_cast<bool*>(var) = true;
            else if (strcasecmp(value, "false") == 0)
                *static_cast<bool*>(var) = false;
            else
                LogMessage("%d: '%s' is not boolean", line, value);
            break;
        case VAR_TASKBAR_POSITION: {
            int i = IndexOf(kTaskbarPositions, 4, value);
            if (i < 0)
                LogMessage("%d: '%s' is not a taskbar position", line, value);
            else
                *static_cast<int*>(var) = i;
            break;
        }
        case VAR_GEOMETRY: {
            GeometrySpec g;
            // Parsing into a local keeps a half-read geometry out of the setting.
            if (*value && ParseGeometry(value, &g)) *static_cast<GeometrySpec*>(var) = g;
            break;
        }
        case VAR_POSITION:
        case VAR_POSITION2:
            StoreGeometryPair(value, true, static_cast<IntPair*>(var));
            break;
        case VAR_SIZE:
            StoreGeometryPair(value, false, static_cast<IntPair*>(var));
            break;
        case VAR_GRAD_STYLE: {
            int i = IndexOf(kGradStyles, 7, value);
            if (i < 0)
                LogMessage("%d: '%s' is not a grad window style", line, value);
            else
                *static_cast<int*>(var) = i;
            break;
        }
        case VAR_KEY_MASK:
            *static_cast<unsigned*>(var) = ParseKeyModifier(value, 0);
            break;
        case VAR_OPACITY:
            *static_cast<uint32_t*>(var) = ParseOpacity(value);
            break;
        default:
            break;
    }
    // A value that parses may still be more than the program can use.
    ClampVariable(row, line);
}
