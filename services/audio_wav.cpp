// The WAV reader: a RIFF file with a PCM format chunk; chunks before the
// data chunk are skipped, forward only.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/regular_file.h"
#include "services/audio.h"

namespace {

// Reads a little-endian value of at most 4 bytes, the size of b. The loop starts at the last, most
// significant byte: 44 AC gives 0xAC44, which is 44100.
bool ReadLe(FILE* f, uint32_t* v, int bytes) {
    unsigned char b[4] = {0, 0, 0, 0};
    if (fread(b, 1, static_cast<size_t>(bytes), f) != static_cast<size_t>(bytes)) return false;
    *v = 0;
    for (int i = bytes - 1; i >= 0; --i) *v = (*v << 8) | b[i];
    return true;
}

const char* ReadError(FILE* f) { return ferror(f) ? strerror(errno) : "unexpected end of file"; }

// Skips n bytes forward; false past the end of the file.
bool SkipForward(FILE* f, uint64_t n, uint64_t fileSize) {
    // fseek accepts a position beyond the end of a file, so the distance is compared with what
    // remains: at 44 of 1000 bytes, up to 956 may be skipped. errno is set because the callers log
    // strerror(errno).
    long at = ftell(f);
    if (at < 0 || n > fileSize - static_cast<uint64_t>(at)) {
        errno = ESPIPE;
        return false;
    }
    return fseek(f, static_cast<long>(n), SEEK_CUR) == 0;
}

}  // namespace

int AudioWav::Play(const char* path) {
    FILE* f = OpenRegularFile(path, kMaxSoundFileBytes, "sound file");
    if (!f) {
        if (errno == ENOENT) return kSoundNotFound;
        LogMessage("wave file open error: %s", strerror(errno));
        return kSoundError;
    }
    struct stat st;
    const uint64_t fileSize = fstat(fileno(f), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    auto fail = [&](int result) {
        fclose(f);
        return result;
    };
    char magic[8];
    if (fread(magic, 1, 4, f) != 4) {
        LogMessage("wave file read error: %s", ReadError(f));
        return fail(kSoundError);
    }
    if (memcmp(magic, "RIFF", 4) != 0) {
        LogMessage("wave file magic string is not 'RIFF'");
        return fail(kSoundError);
    }
    // The RIFF size is read only to step over it.
    uint32_t v = 0;
    if (!ReadLe(f, &v, 4) || fread(magic, 1, 8, f) != 8) {
        LogMessage("wave file read error: %s", ReadError(f));
        return fail(kSoundError);
    }
    if (memcmp(magic, "WAVEfmt ", 8) != 0) {
        LogMessage("wave file format does not start with 'WAVEfmt '");
        return fail(kSoundError);
    }
    uint32_t fmtSize = 0, tag = 0, channels = 0, rate = 0, skip = 0, bits = 0;
    if (!ReadLe(f, &fmtSize, 4)) {
        LogMessage("wave file read error: %s", ReadError(f));
        return fail(kSoundError);
    }
    // 16 bytes is what the reads below consume: tag 2, channels 2, rate 4, six skipped bytes and
    // bits 2. A smaller value would also make fmtSize - 16 wrap.
    if (fmtSize < 16) {
        LogMessage("wave file size is too small: %d", static_cast<int>(fmtSize));
        return fail(kSoundError);
    }
    if (!ReadLe(f, &tag, 2)) {
        LogMessage("wave file read error: %s", ReadError(f));
        return fail(kSoundError);
    }
    if (tag != 1) {
        LogMessage("wave file is not pcm");
        return fail(kSoundError);
    }
    if (!ReadLe(f, &channels, 2)) {
        LogMessage("wave file read error: %s", ReadError(f));
        return fail(kSoundError);
    }
    if (channels != 1 && channels != 2) {
        LogMessage("wave file channel is illegal: %d", static_cast<int>(channels));
        return fail(kSoundError);
    }
    if (!ReadLe(f, &rate, 4)) {
        LogMessage("wave file sampling rate is illegal: %d", static_cast<int>(rate));
        return fail(kSoundError);
    }
    // The byte rate and block alignment land in skip and are not used; PlayData works out the
    // frame itself.
    if (!ReadLe(f, &skip, 4) || !ReadLe(f, &skip, 2) || !ReadLe(f, &bits, 2)) {
        LogMessage("wave file read error: %s", ReadError(f));
        return fail(kSoundError);
    }
    // A longer format chunk has extra fields after the 16 bytes: a size of 18 leaves 2 to skip.
    if (!SkipForward(f, fmtSize - 16u, fileSize)) {
        LogMessage("wave file seek error: %s", strerror(errno));
        return fail(kSoundError);
    }
    // Walks the chunks until "data" is found. A file without one ends in the read error below, or
    // in a seek error if a chunk claims more than is left.
    for (;;) {
        char id[4];
        uint32_t size = 0;
        if (fread(id, 1, 4, f) != 4 || !ReadLe(f, &size, 4)) {
            LogMessage("wave file read error: %s", ReadError(f));
            return fail(kSoundError);
        }
        // A chunk of 5 bytes is skipped as 6. The sum is done in 64 bits, so a size of 0xFFFFFFFF
        // doesn't wrap to 0.
        if (memcmp(id, "data", 4) != 0) {
            // RIFF chunks are padded to an even size.
            if (!SkipForward(f, uint64_t{size} + (size & 1u), fileSize)) {
                LogMessage("wave file seek error: %s", strerror(errno));
                return fail(kSoundError);
            }
            continue;
        }
        // The device is opened only now, so a file with a bad header never occupies it.
        int r = Open();
        if (r != 0) return fail(r);
        // In WAV files 8-bit samples are unsigned and wider ones signed.
        if (SetFormat(static_cast<int>(bits), bits == 8 ? kEncUnsigned : kEncSigned) != 0 ||
            SetChannels(static_cast<int>(channels)) != 0 || SetRate(rate) != 0) {
            Close();
            return fail(kSoundError);
        }
        // No swap is needed, as WAV samples are already little-endian. If the chunk claims more
        // than the file holds, PlayData ends with a read error.
        r = PlayData(f, size);
        fclose(f);
        Close();
        return r;
    }
}
