/*
 * Parses animation bytes into a list of sections that record where each frame's data lies, without
 * copying or decoding the data. ReadAnimFile checks the header and then calls ReadSection once per
 * wanted frame; a shared Reader carries the position forward, so fields must be read in file
 * order. The first failure stores a message format, empties the list and ends the parse.
 */
#include "widgets/anim_format.h"

#include <cstring>

namespace {

class Reader {
public:
    Reader(const unsigned char* d, size_t n) : data_(d), size_(n) {}
    bool ReadInt(int32_t* v) {
        // The position may stand past the end after skipped padding; testing that first keeps the
        // unsigned subtraction from wrapping.
        if (pos_ > size_ || size_ - pos_ < 4) return false;
        const unsigned char* b = data_ + pos_;
        // Assembled unsigned and converted afterwards: bytes 00 00 01 00 give 256, FF FF FF FF
        // give -1.
        uint32_t u = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
        *v = static_cast<int32_t>(u);
        pos_ += 4;
        return true;
    }
    bool ReadTag(char tag[4]) {
        if (pos_ > size_ || size_ - pos_ < 4) return false;
        std::memcpy(tag, data_ + pos_, 4);
        pos_ += 4;
        return true;
    }
    uint64_t pos() const { return pos_; }
    uint64_t size() const { return size_; }
    // Unchecked: callers compare with size() first where the bytes must exist.
    void Skip(uint64_t n) { pos_ += n; }

private:
    const unsigned char* data_;
    uint64_t size_;
    uint64_t pos_ = 0;
};

// Reads a length or index and a display time; both must be 0 or more.
bool ReadPair(Reader& r, int32_t* first, int32_t* interval, const char** message) {
    if (!r.ReadInt(first)) return *message = "cannot read contained image length: '%s'", false;
    if (*first < 0) return *message = "contained image length is negative: '%s'", false;
    if (!r.ReadInt(interval)) return *message = "cannot read interval: '%s'", false;
    if (*interval < 0) return *message = "interval is negative: '%s'", false;
    return true;
}

bool ReadSection(Reader& r, AnimSection* s, const char** message) {
    char tag[4];
    if (!r.ReadTag(tag)) return *message = "cannot read image section: '%s'", false;
    if (std::memcmp(tag, "REFE", 4) == 0) {
        s->reference = true;
        return ReadPair(r, &s->lengthOrIndex, &s->interval, message);
    }
    if (std::memcmp(tag, "DATA", 4) != 0) return *message = "'%s' is not animation file", false;
    s->reference = false;
    if (!ReadPair(r, &s->lengthOrIndex, &s->interval, message)) return false;
    int32_t nameLength;
    if (!r.ReadInt(&nameLength))
        return *message = "cannot read contained image name length: '%s'", false;
    if (nameLength < 0) return *message = "contained image name length is negative: '%s'", false;
    if (nameLength >= 1) {
        // Rounded up to a multiple of 4 in 64 bits, so a huge length cannot overflow: 5 gives 8,
        // while 257 gives 260 and is refused.
        uint64_t field = (static_cast<uint64_t>(nameLength) + 3) & ~uint64_t{3};
        if (r.pos() + static_cast<uint64_t>(nameLength) > r.size() || field > kAnimMaxNameField)
            return *message = "contained image name length is too large: '%s'", false;
        if (r.pos() + field > r.size())
            return *message = "cannot read contained image name: '%s'", false;
        r.Skip(field);
    }
    uint64_t length = static_cast<uint64_t>(s->lengthOrIndex);
    if (r.pos() + length > r.size())
        return *message = "contained image length is too large: '%s'", false;
    if (length == 0) return *message = "cannot read contained image data: '%s'", false;
    // Taken before the skip, while the position is still at the first data byte.
    s->dataOffset = r.pos();
    r.Skip(length);
    if (length % 4) r.Skip(4 - length % 4);  // padding, which may be missing at the end
    return true;
}

}  // namespace

int ReadAnimFile(const unsigned char* data, size_t size, int maxFrames, AnimFile* out,
                 const char** message) {
    static const char* unused;
    if (!message) message = &unused;
    out->frameCount = 0;
    out->sections.clear();
    // Null data is read as an empty file, so the first ReadTag fails.
    Reader r(data, data ? size : 0);
    char magic[4];
    if (!r.ReadTag(magic)) return *message = "cannot read animation file: '%s'", -1;
    if (std::memcmp(magic, "ANIM", 4) != 0) return *message = "'%s' is not animation file", -1;
    int32_t count;
    // After two successful reads size is at least 8, so size - 8 below cannot wrap. A 32-byte file
    // admits 24 / 12 = 2 sections.
    if (!r.ReadInt(&count)) return *message = "cannot read animation image file: '%s'", -1;
    // Every section takes at least 12 bytes: a count the file cannot hold
    // is refused before anything is allocated.
    if (count < 0 || static_cast<uint64_t>(count) > (size - 8) / 12)
        return *message = "animation frame count is invalid: '%s'", -1;
    out->frameCount = count;
    // A limit of 0 reads no sections; frameCount still holds the header's number.
    int32_t n = maxFrames >= 0 && maxFrames < count ? maxFrames : count;
    out->sections.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (!ReadSection(r, &out->sections[static_cast<size_t>(i)], message)) {
            out->sections.clear();
            return -1;
        }
    }
    return 0;
}
