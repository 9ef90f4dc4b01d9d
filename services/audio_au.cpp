// The AU reader: a big-endian header, samples from the data offset to the
// end of the file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/regular_file.h"
#include "services/audio.h"

namespace {

// Builds the value by shifts, so the result doesn't depend on the host's byte order: 00 00 1F 40
// gives 8000. On a short read *v is left alone.
bool ReadBe(FILE* f, uint32_t* v) {
    unsigned char b[4];
    if (fread(b, 1, 4, f) != 4) return false;
    *v = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return true;
}

}  // namespace

int AudioAu::Play(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) {
        // A missing file gets its own result and no log line.
        if (errno == ENOENT) return kSoundNotFound;
        LogMessage("au file check error: %s", strerror(errno));
        return kSoundError;
    }
    FILE* f = OpenRegularFile(path, kMaxSoundFileBytes, "sound file");
    if (!f) {
        LogMessage("au file open error: %s", strerror(errno));
        return kSoundError;
    }
    auto fail = [&](int result) {
        fclose(f);
        return result;
    };
    // Checked again on the open stream, because the path may name something else since the stat
    // above; the size used below is that of the file really read.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        LogMessage("au file check error: %s", "not a regular file");
        return fail(kSoundError);
    }
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    char magic[4];
    if (fread(magic, 1, 4, f) != 4 || memcmp(magic, ".snd", 4) != 0) {
        LogMessage("au format magic string is not '.snd'");
        return fail(kSoundError);
    }
    // The size field is read only to reach the fields after it; the sample length comes from the
    // file size.
    uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
    if (!ReadBe(f, &offset) || !ReadBe(f, &size) || !ReadBe(f, &encoding) || !ReadBe(f, &rate) ||
        !ReadBe(f, &channels)) {
        LogMessage("au file read error: %s",
                   ferror(f) ? strerror(errno) : "unexpected end of file");
        return fail(kSoundError);
    }
    // 24 is the magic plus five 4-byte fields. Keeping offset within fileSize also keeps fileSize
    // - offset from wrapping when it is passed to PlayData.
    if (offset < 24 || offset > fileSize || fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
        LogMessage("au file seek error: %s", "data offset outside the file");
        return fail(kSoundError);
    }
    int bits = 0, enc = kEncSigned;
    switch (encoding) {
        case 1:
            bits = 8, enc = kEncMuLaw;
            break;
        case 27:
            bits = 8, enc = kEncALaw;
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            // Linear encodings 2, 3, 4 and 5 give 8, 16, 24 and 32 bits.
            bits = 8 * static_cast<int>(encoding - 1);
            break;
        default:
            LogMessage("au file encoding is not supported");
            return fail(kSoundError);
    }
    // A frame must fit the 4096-byte buffer (and exist at all).
    if (channels == 0 || channels * static_cast<uint32_t>(bits / 8) > kSoundBufferSize) {
        LogMessage("au file channel count is illegal: %u", channels);
        return fail(kSoundError);
    }
    int r = Open();
    if (r != 0) return fail(r);
    // From here on the device is open too, so a failure must close both it and the file.
    if (SetFormat(bits, enc) != 0 || SetChannels(static_cast<int>(channels)) != 0 ||
        SetRate(rate) != 0) {
        Close();
        return fail(kSoundError);
    }
    // AU samples are big-endian while the devices are set to little-endian formats, so samples
    // wider than one byte are swapped.
    r = PlayData(f, fileSize - offset, bits > 8);
    fclose(f);
    Close();
    return r;
}
