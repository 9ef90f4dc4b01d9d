// Writes ANIM files from a table of sections, well-formed or not, for the
// tests of the animation reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace harness {

struct AnimSectionSpec {
    std::string tag = "DATA";    // "DATA", "REFE" or anything else
    int32_t lengthOrIndex = -1;  // -1 with DATA: the data's own length
    int32_t interval = 100;
    int32_t nameLength = -1;  // -1: the name's own length
    std::string name;
    std::string data;  // frame text of a DATA section
    bool pad = true;   // padding after name and data
};

inline void PutInt(std::string& s, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    s += static_cast<char>(u >> 24);
    s += static_cast<char>(u >> 16);
    s += static_cast<char>(u >> 8);
    s += static_cast<char>(u);
}

// count: the frame count written (kOwnCount: the number of sections).
constexpr int64_t kOwnCount = INT64_MIN;
inline std::string MakeAnim(const std::vector<AnimSectionSpec>& sections, int64_t count = kOwnCount,
                            const std::string& magic = "ANIM") {
    std::string s = magic;
    PutInt(s, count == kOwnCount ? static_cast<int32_t>(sections.size())
                                 : static_cast<int32_t>(count));
    for (const auto& sec : sections) {
        s += sec.tag;
        if (sec.tag == "REFE") {
            PutInt(s, sec.lengthOrIndex);
            PutInt(s, sec.interval);
            continue;
        }
        PutInt(s,
               sec.lengthOrIndex == -1 ? static_cast<int32_t>(sec.data.size()) : sec.lengthOrIndex);
        PutInt(s, sec.interval);
        PutInt(s, sec.nameLength == -1 ? static_cast<int32_t>(sec.name.size()) : sec.nameLength);
        s += sec.name;
        if (sec.pad) s.append((4 - sec.name.size() % 4) % 4, '\0');
        s += sec.data;
        if (sec.pad) s.append((4 - sec.data.size() % 4) % 4, '\0');
    }
    return s;
}

// A small XPM text of w x h pixels in one colour (the header padded to
// the 8 characters a header takes at least).
inline std::string SolidXpm(int w, int h, const char* colour) {
    std::string s = "/* XPM */\nstatic char* x[] = {\n\"" + std::to_string(w) + " " +
                    std::to_string(h) + " 1 1 \",\n\"a c " + colour + "\",\n";
    for (int y = 0; y < h; ++y) s += "\"" + std::string(static_cast<size_t>(w), 'a') + "\",\n";
    return s + "};\n";
}

}  // namespace harness
