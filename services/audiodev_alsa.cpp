// The ALSA output: the "default" PCM, written in whole 4096-byte periods.
#include <alsa/asoundlib.h>

#include <cstring>

#include "core/log.h"
#include "services/audio.h"

namespace {

// A device that takes nothing for this many one-second waits in a row ends
// the sound.
constexpr int kMaxIdleWaits = 5;

snd_pcm_t* Pcm(void* p) { return static_cast<snd_pcm_t*>(p); }

// One parameter block is allocated on first use and shared by all devices in the process, so two
// Prepare calls must not overlap. The result is null if the allocation failed, which Prepare
// checks.
snd_pcm_hw_params_t* HwParams() {
    static snd_pcm_hw_params_t* params = nullptr;
    if (!params && snd_pcm_hw_params_malloc(&params) == 0)
        std::memset(params, 0, snd_pcm_hw_params_sizeof());
    return params;
}

const char* EncodingName(int encoding) {
    switch (encoding) {
        case kEncMuLaw:
            return "u-law";
        case kEncALaw:
            return "A-law";
        case kEncUnsigned:
        case kEncSigned:
            return "linear";
    }
    return "unknown";
}

}  // namespace

AudiodevAlsa::~AudiodevAlsa() {
    if (pcm_) Close();
    // The configuration tree ALSA caches per process.
    snd_config_update_free_global();
}

// Opens without blocking, so a device in use by another program gives an error instead of a wait.
// pcm_ is set only once both calls succeed. The settings go back to 8-bit unsigned mono at 8000
// Hz, so nothing carries over from an earlier sound.
int AudiodevAlsa::Open() {
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        LogMessage("snd_pcm_open: %s", snd_strerror(err));
        return kSoundFatal;
    }
    err = snd_pcm_nonblock(pcm, 1);
    if (err < 0) {
        LogMessage("snd_pcm_nonblock: %s", snd_strerror(err));
        snd_pcm_close(pcm);
        return kSoundFatal;
    }
    pcm_ = pcm;
    format_ = SND_PCM_FORMAT_U8;
    channels_ = 1;
    rate_ = 8000;
    bytesPerSample_ = 1;
    return kSoundOk;
}

// Only records the format; the hardware sees it in Prepare. Combinations not listed, such as u-law
// with 16 bits or linear with 12, leave f unknown and are refused.
int AudiodevAlsa::SetFormat(int bits, int encoding) {
    snd_pcm_format_t f = SND_PCM_FORMAT_UNKNOWN;
    if (encoding == kEncMuLaw && bits == 8) {
        f = SND_PCM_FORMAT_MU_LAW;
    } else if (encoding == kEncALaw && bits == 8) {
        f = SND_PCM_FORMAT_A_LAW;
    } else if (encoding == kEncUnsigned || encoding == kEncSigned) {
        const bool u = encoding == kEncUnsigned;
        switch (bits) {
            case 8:
                f = u ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S8;
                break;
            case 16:
                f = u ? SND_PCM_FORMAT_U16_LE : SND_PCM_FORMAT_S16_LE;
                break;
            case 24:  // three bytes per sample in the files
                f = u ? SND_PCM_FORMAT_U24_3LE : SND_PCM_FORMAT_S24_3LE;
                break;
            case 32:
                f = u ? SND_PCM_FORMAT_U32_LE : SND_PCM_FORMAT_S32_LE;
                break;
        }
    }
    if (f == SND_PCM_FORMAT_UNKNOWN) {
        const char* sign = encoding == kEncUnsigned ? "unsigned"
                           : encoding == kEncSigned ? "signed"
                                                    : "";
        LogMessage("%s: unsupported encoding: %s %d-bit %s", "ALSA", sign, bits,
                   EncodingName(encoding));
        return kSoundError;
    }
    format_ = f;
    bytesPerSample_ = bits / 8;
    return kSoundOk;
}

int AudiodevAlsa::SetChannels(int count) {
    // Uses bytesPerSample_, so SetFormat has to come first. With 32-bit samples up to 1024
    // channels fit in one buffer.
    if (count < 1 || count * bytesPerSample_ > static_cast<int>(kSoundBufferSize))
        return kSoundError;
    channels_ = count;
    return kSoundOk;
}

int AudiodevAlsa::SetRate(unsigned rate) {
    rate_ = rate;
    return kSoundOk;
}

// Applies the recorded settings to the PCM. It must run after the Set calls and before the first
// Write; the steps narrow the set of possible configurations and the last call installs the
// result.
int AudiodevAlsa::Prepare() {
    snd_pcm_hw_params_t* hw = HwParams();
    snd_pcm_t* pcm = Pcm(pcm_);
    if (!hw || !pcm) return kSoundError;
    // Refills the shared block with every configuration the PCM offers, wiping the choices of the
    // previous sound.
    if (snd_pcm_hw_params_any(pcm, hw) < 0) {
        LogMessage(
            "snd_pcm_hw_params_any: Broken configuration for this PCM: no configurations "
            "available");
        return kSoundError;
    }
    if (snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) {
        LogMessage("snd_pcm_hw_params_set_access: Access type not available");
        return kSoundError;
    }
    if (snd_pcm_hw_params_set_format(pcm, hw, static_cast<snd_pcm_format_t>(format_)) < 0) {
        LogMessage("snd_pcm_hw_params_set_format: Sample format non available");
        return kSoundError;
    }
    if (snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(channels_)) < 0) {
        LogMessage("snd_pcm_hw_params_set_channels: Channels count non available");
        return kSoundError;
    }
    // The call writes the rate it chose back through the pointer, so a copy is passed and rate_
    // keeps the requested value.
    unsigned rate = rate_;
    if (snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0) {
        LogMessage("snd_pcm_hw_params_set_rate_near: rate non available");
        return kSoundError;
    }
    if (snd_pcm_hw_params(pcm, hw) < 0) {
        LogMessage("snd_pcm_hw_params: Unable to install hw params:");
        return kSoundError;
    }
    return kSoundOk;
}

// Sends one full period however short the data are. The buffer must therefore have room for
// kSoundBufferSize bytes, not just length, since its tail is overwritten with silence.
int AudiodevAlsa::Write(unsigned char* buffer, size_t length) {
    snd_pcm_t* pcm = Pcm(pcm_);
    const size_t frame = static_cast<size_t>(channels_) * static_cast<size_t>(bytesPerSample_);
    if (!pcm || frame == 0 || frame > kSoundBufferSize || length > kSoundBufferSize)
        return kSoundError;
    const snd_pcm_format_t format = static_cast<snd_pcm_format_t>(format_);
    // The count is in samples: 1000 bytes of 16-bit data leave (4096 - 1000) / 2 = 1548 to fill.
    // The format matters because silence isn't zero in unsigned formats.
    if (length < kSoundBufferSize)
        snd_pcm_format_set_silence(format, buffer + length,
                                   static_cast<unsigned>((kSoundBufferSize - length) /
                                                         static_cast<size_t>(bytesPerSample_)));
    // Counted in frames, as snd_pcm_writei expects: 16-bit stereo gives 1024. A 6-byte frame gives
    // 682, or 4092 bytes, the same as PlayData's chunk.
    snd_pcm_uframes_t left = kSoundBufferSize / frame;
    unsigned char* p = buffer;
    int idle = 0;
    while (left > 0) {
        snd_pcm_sframes_t r = snd_pcm_writei(pcm, p, left);
        if (r > 0) {
            p += static_cast<size_t>(r) * frame;
            left -= static_cast<snd_pcm_uframes_t>(r);
            idle = 0;
            if (left > 0) snd_pcm_wait(pcm, 1000);
            continue;
        }
        // The device has no room yet. Each wait lasts up to a second, and the sixth attempt in a
        // row without progress gives up.
        if (r == 0 || r == -EAGAIN) {
            if (++idle > kMaxIdleWaits) {
                LogMessage("snd_pcm_write: %s", "the device takes no samples");
                return kSoundError;
            }
            snd_pcm_wait(pcm, 1000);
            continue;
        }
        // The system was suspended. Resume is tried up to six times with a second between; if it
        // doesn't succeed, the stream is restarted through the underrun branch below.
        if (r == -ESTRPIPE) {
            int e;
            int tries = 0;
            while ((e = snd_pcm_resume(pcm)) == -EAGAIN && ++tries <= kMaxIdleWaits) sleep(1);
            if (e == 0) continue;
            r = -EPIPE;
        }
        // After an underrun the PCM must be prepared before it takes data again. p and left are
        // unchanged, so the loop repeats the same frames. Counting this as idle stops a stream
        // that keeps breaking.
        if (r == -EPIPE) {
            if (++idle > kMaxIdleWaits) {
                LogMessage("snd_pcm_write: %s", snd_strerror(static_cast<int>(r)));
                return kSoundError;
            }
            int e = snd_pcm_prepare(pcm);
            if (e < 0) {
                LogMessage("suspend: prepare error: %s", snd_strerror(e));
                return kSoundError;
            }
            continue;
        }
        LogMessage("snd_pcm_write: %s", snd_strerror(static_cast<int>(r)));
        return kSoundError;
    }
    return kSoundOk;
}

int AudiodevAlsa::Drain() {
    // The handle is still non-blocking here, so this doesn't wait for the samples to play out;
    // Close does that.
    if (pcm_) snd_pcm_drain(Pcm(pcm_));
    return kSoundOk;
}

int AudiodevAlsa::Close() {
    snd_pcm_t* pcm = Pcm(pcm_);
    if (!pcm) return kSoundOk;
    // Cleared before anything can fail, so a second Close or the destructor won't touch the handle
    // again.
    pcm_ = nullptr;
    // snd_pcm_drain waits for the queued samples only in blocking mode; without the switch,
    // closing could cut off the end of the sound.
    snd_pcm_nonblock(pcm, 0);
    snd_pcm_drain(pcm);
    snd_pcm_nonblock(pcm, 1);
    int err = snd_pcm_close(pcm);
    if (err < 0) {
        LogMessage("snd_pcm_close: %s", snd_strerror(err));
        return kSoundError;
    }
    return kSoundOk;
}
