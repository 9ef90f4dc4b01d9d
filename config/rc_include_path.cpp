/*
 * Expands include names into paths that RcReleasePath frees, and keeps one process-wide set of
 * includes to skip. The set is loaded from the environment on first use, and RcSkipInclude writes
 * it back for a successor process.
 */
#include "config/rc_include_path.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "zorcore/paths.h"

char* RcExpandPath(const char* name) { return ExtractPathName(name); }

void RcReleasePath(char* path) { delete[] path; }

namespace {

constexpr char kSkippedVariable[] = "DAROD_SKIPPED_INCLUDES";

// The skipped paths, one a line in the environment variable.
std::set<std::string>& Skipped() {
    static std::set<std::string>* skipped = [] {
        auto* s = new std::set<std::string>;
        if (const char* list = std::getenv(kSkippedVariable)) {
            std::string all = list;
            for (size_t start = 0; start < all.size();) {
                // Empty lines are passed over: "a\n\nb" yields "a" and "b".
                size_t end = all.find('\n', start);
                if (end == std::string::npos) end = all.size();
                if (end > start) s->insert(all.substr(start, end - start));
                start = end + 1;
            }
            // Programs dar-od starts do not need it.
            unsetenv(kSkippedVariable);
        }
        return s;
    }();
    return *skipped;
}

}  // namespace

bool RcIncludeSkipped(const char* path) { return path && Skipped().count(path) != 0; }

void RcSkipInclude(const char* path) {
    // A newline separates the entries, so a path containing one would be read back as two.
    if (!path || !*path || std::strchr(path, '\n')) return;
    Skipped().insert(path);
    std::string all;
    // The variable was removed when the set was loaded, so the whole set is written, not just the
    // new path.
    for (const std::string& p : Skipped()) all += p + "\n";
    setenv(kSkippedVariable, all.c_str(), 1);
}
