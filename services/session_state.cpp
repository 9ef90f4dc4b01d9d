/*
 * Reads the saved window records from lines of the form "N,key=value" and finds the record that
 * belongs to a window. ReadStateRecords gathers neighbouring lines with the same number into one
 * SavedWindow, and MatchSavedWindow searches the resulting list in file order. Absent text values
 * stay distinct from empty ones, which the matching depends on. The remaining functions prepare
 * values for the file and check identifiers.
 */
#include "services/session_state.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const size_t kMaxLine = 1023;

// "a,b" as two ints within X's coordinate range; false for another form.
bool ParsePair(const char* text, int* a, int* b, long low, long high) {
    char* end = nullptr;
    errno = 0;
    long x = std::strtol(text, &end, 10);
    // Both numbers are parsed before either output is written, so a malformed pair leaves the
    // record's defaults in place.
    if (end == text || *end != ',' || errno) return false;
    const char* second = end + 1;
    long y = std::strtol(second, &end, 10);
    if (end == second || *end != '\0' || errno) return false;
    // With the limits 1 and 32767 used for sizes, "70000,-5" becomes 32767 and 1.
    auto clamp = [&](long v) { return static_cast<int>(v < low ? low : v > high ? high : v); };
    *a = clamp(x);
    *b = clamp(y);
    return true;
}

bool Has(const std::optional<std::string>& v) { return v.has_value(); }

}  // namespace

std::vector<SavedWindow> ReadStateRecords(FILE* in) {
    std::vector<SavedWindow> records;
    if (!in) return records;
    bool open = false;
    long current = -1;
    SavedWindow record;
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, in)) >= 0) {
        // Over-long lines are cut, never read on as a line of their own.
        if (static_cast<size_t>(length) > kMaxLine) line[kMaxLine] = '\0';
        size_t n = std::strlen(line);
        if (n && line[n - 1] == '\n') line[--n] = '\0';
        if (line[0] < '0' || line[0] > '9') continue;
        char* end = nullptr;
        errno = 0;
        long number = std::strtol(line, &end, 10);
        if (errno) continue;
        // A changed number closes the current record: lines numbered 0, 0, 1 give two records. A
        // number that returns after another one opens a new record and is not merged with the
        // earlier one.
        if (!open || number != current) {
            if (open) records.push_back(record);
            record = SavedWindow();
            open = true;
            current = number;
        }
        if (*end != ',') continue;
        char* key = end + 1;
        char* eq = std::strchr(key, '=');
        if (!eq) continue;
        *eq = '\0';
        const char* value = eq + 1;
        if (!std::strcmp(key, "id"))
            record.clientId = value;
        else if (!std::strcmp(key, "role"))
            record.role = value;
        else if (!std::strcmp(key, "class"))
            record.resClass = value;
        else if (!std::strcmp(key, "rname"))
            record.resName = value;
        else if (!std::strcmp(key, "name"))
            record.title = value;
        else if (!std::strcmp(key, "pos"))
            ParsePair(value, &record.x, &record.y, -32768, 32767);
        else if (!std::strcmp(key, "size"))
            ParsePair(value, &record.width, &record.height, 1, 32767);
        else if (!std::strcmp(key, "flags")) {
            char* fend = nullptr;
            errno = 0;
            unsigned long long f = std::strtoull(value, &fend, 10);
            // strtoull would accept a minus sign and wrap "-1" to the largest value, hence the
            // extra check. A refused value leaves the flags at 0.
            if (fend != value && *fend == '\0' && !errno && value[0] != '-') record.flags = f;
        }
    }
    // The last record has no following number to close it, so it is added here.
    if (open) records.push_back(record);
    free(line);
    return records;
}

int MatchSavedWindow(const std::vector<SavedWindow>& records, const char* clientId,
                     const char* role, const char* resClass, const char* resName,
                     const char* title) {
    for (size_t i = 0; i < records.size(); ++i) {
        const SavedWindow& r = records[i];
        // A record with a client identifier never matches a window without one, nor the other way
        // round.
        if (Has(r.clientId) != (clientId != nullptr)) continue;
        if (clientId && *r.clientId != clientId) continue;
        // An equal role decides at once, without a look at class, name or title.
        if (Has(r.role) && role && *r.role == role) return static_cast<int>(i);
        if (!resClass || !resName || !Has(r.resClass) || !Has(r.resName)) continue;
        bool titlesEqual = Has(r.title) == (title != nullptr) && (!title || *r.title == title);
        // Class, name and title equal: the window of the record, also for a
        // program without session support (no client id on either side),
        // which its command brought back.
        if (*r.resClass == resClass && *r.resName == resName && titlesEqual)
            return static_cast<int>(i);
        if (titlesEqual) continue;
        if (Has(r.clientId)) return static_cast<int>(i);
    }
    return -1;
}

std::string StateLineValue(const char* value) {
    std::string s = value ? value : "";
    for (char& ch : s)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

bool IsUsableClientId(const char* id) {
    if (!id || !*id || !std::strcmp(id, ".") || !std::strcmp(id, "..")) return false;
    // 255 bytes is the usual limit for a single file name.
    if (std::strlen(id) > 255) return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(id); *p; ++p)
        if (*p == '/' || *p < 0x20 || *p >= 0x7f) return false;
    return true;
}
