/*
 * Keeps numeric settings inside the limits listed in kRanges, with ClampValue doing the work for
 * two kinds of caller. ClampVariable hands it the live variable behind a table row, so the setting
 * itself is corrected and the old and new texts are logged. ValueInRange parses a proposed text
 * into a local copy and lets ClampValue alter that copy; any alteration means the text is refused,
 * while the setting stays as it was. Settings without a row in kRanges pass through both
 * untouched.
 */
#include "config/variable_ranges.h"

#include <X11/Xutil.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/set_variable.h"
#include "core/geometry.h"
#include "core/log.h"
#include "core/rect.h"

namespace {

// The name is turned into a string and later compared with strcmp, so a row must spell the rc
// keyword exactly, including its case.
#define DAROD_RANGE(name, smallest, largest) {#name, smallest, largest},
const VariableRange kRanges[] = {
#include "config/variable_ranges.def"
};

// Both limits must themselves fit in int32_t, because converting a double outside that range is
// undefined. Every 32-bit integer, signed or unsigned, is exact in a double, so the comparisons
// lose nothing.
int32_t ClampInt(double v, double lo, double hi) {
    if (!(v >= lo)) v = lo;  // NaN too
    if (v > hi) v = hi;
    return static_cast<int32_t>(v);
}

void LogOutOfRange(int line, const char* name, const std::string& was, const VariableRange& r,
                   const std::string& used) {
    if (line >= 0)
        LogMessage("%d: '%s' = %s is out of range %.10g..%.10g, %s used", line, name, was.c_str(),
                   r.smallest, r.largest, used.c_str());
    else
        LogMessage("'%s' = %s is out of range %.10g..%.10g, %s used", name, was.c_str(), r.smallest,
                   r.largest, used.c_str());
}

std::string Number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A size prints like 800x600; a position always carries its signs, so 10 and -5 give +10-5.
std::string Pair(const IntPair& p, bool size) {
    char buf[64];
    std::snprintf(buf, sizeof buf, size ? "%dx%d" : "%+d%+d", p.first, p.second);
    return buf;
}

// The X geometry text of a parsed geometry; parts it does not give are left
// out, so that the text parses back to the same geometry.
std::string GeometryText(const GeometrySpec& g) {
    std::string s;
    char buf[32];
    if (g.mask & WidthValue) s += std::to_string(g.width);
    if (g.mask & HeightValue) s += "x" + std::to_string(g.height);
    // The sign comes from the mask, not from the number. With XNegative set, x = -10 prints as -10
    // and x = 0 as -0, which X counts from the right edge and which therefore differs from +0.
    if (g.mask & XValue) {
        std::snprintf(buf, sizeof buf, (g.mask & XNegative) ? "-%d" : "+%d",
                      (g.mask & XNegative) ? -g.x : g.x);
        s += buf;
    }
    if (g.mask & YValue) {
        std::snprintf(buf, sizeof buf, (g.mask & YNegative) ? "-%d" : "+%d",
                      (g.mask & YNegative) ? -g.y : g.y);
        s += buf;
    }
    return s;
}

bool ClampPair(IntPair* p, const VariableRange& r) {
    IntPair c{ClampInt(p->first, r.smallest, r.largest),
              ClampInt(p->second, r.smallest, r.largest)};
    bool changed = c.first != p->first || c.second != p->second;
    *p = c;
    return changed;
}

// Offsets may be negative, so they use largest on both sides of zero; smallest applies to width
// and height alone. With a range of 1..32767, x = -40000 becomes -32767 and a width of 0 becomes
// 1.
bool ClampGeometry(GeometrySpec* g, const VariableRange& r) {
    GeometrySpec c = *g;
    c.x = ClampInt(g->x, -r.largest, r.largest);
    c.y = ClampInt(g->y, -r.largest, r.largest);
    c.width = static_cast<uint32_t>(ClampInt(g->width, r.smallest, r.largest));
    c.height = static_cast<uint32_t>(ClampInt(g->height, r.smallest, r.largest));
    bool changed = c.x != g->x || c.y != g->y || c.width != g->width || c.height != g->height;
    *g = c;
    return changed;
}

// Brings *value (of a row of `type`) into range; `was` and `used` get its
// text before and after. True when it changed.
bool ClampValue(uint32_t type, void* value, const VariableRange& r, std::string* was,
                std::string* used) {
    switch (type) {
        case VAR_NATURAL:
        case VAR_POSITIVE: {
            int* v = static_cast<int*>(value);
            int32_t c = ClampInt(*v, r.smallest, r.largest);
            *was = std::to_string(*v);
            *used = std::to_string(c);
            bool changed = c != *v;
            *v = c;
            return changed;
        }
        case VAR_DECIMAL: {
            double* v = static_cast<double*>(value);
            // Infinity ends at the largest value and NaN at the smallest.
            double c =
                std::isnan(*v) ? r.smallest : std::fmin(std::fmax(*v, r.smallest), r.largest);
            *was = Number(*v);
            *used = Number(c);
            // NaN compares unequal to everything, so replacing it counts as a change too.
            bool changed = c != *v;
            *v = c;
            return changed;
        }
        case VAR_POSITION:
        case VAR_POSITION2:
        case VAR_SIZE: {
            IntPair* p = static_cast<IntPair*>(value);
            const bool size = type == VAR_SIZE;
            *was = Pair(*p, size);
            bool changed = ClampPair(p, r);
            *used = Pair(*p, size);
            return changed;
        }
        case VAR_GEOMETRY: {
            GeometrySpec* g = static_cast<GeometrySpec*>(value);
            *was = GeometryText(*g);
            bool changed = ClampGeometry(g, r);
            *used = GeometryText(*g);
            return changed;
        }
        // The two texts stay unset here; callers read them only after a true result.
        default:
            return false;
    }
}

}  // namespace

bool IsNumericVariableType(uint32_t type) {
    switch (type) {
        case VAR_INTEGER:
        case VAR_NATURAL:
        case VAR_POSITIVE:
        case VAR_DECIMAL:
        case VAR_POSITION:
        case VAR_POSITION2:
        case VAR_SIZE:
        case VAR_GEOMETRY:
            return true;
        default:
            return false;
    }
}

const VariableRange* FindVariableRange(const char* name) {
    if (!name) return nullptr;
    for (const VariableRange& r : kRanges)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

// The value is read in 64 bits first, so 3000000000 gives 2147483647 instead of a negative number.
// Longer digit strings are already saturated by strtoll and end at the same limit. Text that does
// not start with a number gives 0.
int32_t ParseSaturatedInt(const char* text) {
    if (!text) return 0;
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// ClampValue casts the untyped address according to row->type, so the type code must match the
// variable's real type.
bool ClampVariable(const VariableEntry* row, int line) {
    const VariableRange* r = row ? FindVariableRange(row->name) : nullptr;
    if (!r || !row->variable) return false;
    std::string was, used;
    if (!ClampValue(row->type, row->variable, *r, &was, &used)) return false;
    LogOutOfRange(line, row->name, was, *r, used);
    return true;
}

bool ValueInRange(const char* key, const char* value) {
    const std::string text = value ? value : "";
    const VariableEntry* row = FindVariable(key);
    const VariableRange* r = row ? FindVariableRange(row->name) : nullptr;
    // An unknown key or a setting without limits is accepted; this function judges ranges, not
    // names.
    if (!r) return true;
    std::string was, used;
    bool changed = false;
    switch (row->type) {
        case VAR_NATURAL:
        case VAR_POSITIVE: {
            int v = ParseSaturatedInt(text.c_str());
            changed = ClampValue(row->type, &v, *r, &was, &used);
            break;
        }
        case VAR_DECIMAL: {
            // A text without a decimal point reads as infinity.
            double v = ParseDecimal(text.c_str());
            changed = ClampValue(row->type, &v, *r, &was, &used);
            break;
        }
        case VAR_POSITION:
        case VAR_POSITION2:
        case VAR_SIZE: {
            int x = 0, y = 0;
            unsigned w = 0, h = 0;
            int mask = XParseGeometry(text.c_str(), &x, &y, &w, &h);
            // Starting from the current pair lets a part missing from the text keep its present
            // value: x600 for a setting of 800x400 is checked as 800x600.
            IntPair p = *static_cast<IntPair*>(row->variable);
            if (row->type == VAR_SIZE) {
                // w is unsigned and may exceed what an int holds; saturating keeps 3000000000 from
                // turning negative and being judged as too small.
                if (mask & WidthValue) p.first = ClampInt(w, INT32_MIN, INT32_MAX);
                if (mask & HeightValue) p.second = ClampInt(h, INT32_MIN, INT32_MAX);
            } else {
                if (mask & XValue) p.first = x;
                if (mask & YValue) p.second = y;
            }
            changed = ClampValue(row->type, &p, *r, &was, &used);
            break;
        }
        case VAR_GEOMETRY: {
            GeometrySpec g;
            // A text that does not parse leaves changed false and is therefore reported as in
            // range.
            if (ParseGeometry(text.c_str(), &g))
                changed = ClampValue(row->type, &g, *r, &was, &used);
            break;
        }
        default:
            break;
    }
    if (!changed) return true;
    // Logs the text as given, since was holds only its parsed form.
    LogMessage("'%s' = %s is out of range %.10g..%.10g, not changed", row->name, text.c_str(),
               r->smallest, r->largest);
    return false;
}
