/*
 * Carries sample data from an open sound file to the output device the settings allow. The
 * constructor prefers ALSA and falls back to OSS; with neither, device_ stays null and the device
 * calls return kSoundFatal. The sample size and channel count are remembered here once the device
 * accepts them, because PlayData sizes its writes from them. The order is therefore Open,
 * SetFormat, SetChannels and SetRate, then PlayData and Close.
 */
#include "services/audio.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "config/variables.h"
#include "core/globals.h"
#include "core/log.h"

Audio::Audio(const char* devicePath) {
    if (EnableAlsa && gAlsaUsable) {
        device_ = new AudiodevAlsa;
    } else if (EnableOss) {
        device_ = new AudiodevOss(devicePath);
    } else {
        LogMessage("Sounds disabled or dar-od built without sound support");
        EnableSound = false;
    }
}

Audio::~Audio() { delete device_; }

int Audio::Play(const char*) { return 0; }

int Audio::Open() { return EnableSound && device_ ? device_->Open() : kSoundFatal; }
int Audio::Close() { return EnableSound && device_ ? device_->Close() : kSoundFatal; }

int Audio::SetFormat(int bits, int encoding) {
    if (!EnableSound || !device_) return kSoundFatal;
    int r = device_->SetFormat(bits, encoding);
    // Kept only when the device agreed, so a refused format leaves the old frame size; 24 bits
    // gives 3.
    if (r == 0) sampleBytes_ = bits / 8;
    return r;
}

int Audio::SetChannels(int count) {
    if (!EnableSound || !device_) return kSoundFatal;
    int r = device_->SetChannels(count);
    if (r == 0) channels_ = count;
    return r;
}

int Audio::SetRate(unsigned rate) {
    return EnableSound && device_ ? device_->SetRate(rate) : kSoundFatal;
}

int Audio::PlayData(FILE* file, uint64_t length, bool swapBytes) {
    if (!EnableSound || !device_) return kSoundFatal;
    // For 24-bit stereo the frame is 3 * 2 = 6 bytes, so chunk becomes 4096 - 4 = 4092.
    const size_t frame = static_cast<size_t>(sampleBytes_) * static_cast<size_t>(channels_);
    if (frame == 0 || frame > kSoundBufferSize) return kSoundError;
    if (device_->Prepare() != 0) return kSoundError;
    // Whole frames per write, so that no sample is split between two.
    const size_t chunk = kSoundBufferSize - kSoundBufferSize % frame;
    unsigned char buffer[kSoundBufferSize];
    while (length > 0) {
        const size_t n = length < chunk ? static_cast<size_t>(length) : chunk;
        if (fread(buffer, 1, n, file) != n) {
            LogMessage("sound file read error: %s", ferror(file) ? strerror(errno) : "end of file");
            return kSoundError;
        }
        if (swapBytes && sampleBytes_ > 1) {
            const size_t s = static_cast<size_t>(sampleBytes_);
            // Swaps from both ends towards the middle: with s = 3, bytes 0 and 2 change places and
            // byte 1 stays.
            for (size_t i = 0; i + s <= n; i += s)
                for (size_t a = i, b = i + s - 1; a < b; ++a, --b) std::swap(buffer[a], buffer[b]);
        }
        if (device_->Write(buffer, n) != 0) return kSoundError;
        length -= n;
    }
    device_->Drain();
    return kSoundOk;
}
