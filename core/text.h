// Small tests on texts shared across the program.
#pragma once
#include <string_view>

// Whether text begins with prefix (an empty prefix always matches).
inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
}
