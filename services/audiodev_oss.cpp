// The OSS output device. Its messages go to standard output.
#include <fcntl.h>
#include <linux/soundcard.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/audio.h"

namespace {

// Declared separately to carry the attribute that lets the compiler check the arguments against
// the format.
void OssMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OssMessage(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    fputs("dar-od: ", stdout);
    vfprintf(stdout, format, ap);
    fputc('\n', stdout);
    // Stdout may be a pipe or a file, where the line would otherwise sit in the buffer.
    fflush(stdout);
    va_end(ap);
}

}  // namespace

// Keeps its own copy of the path, freed in the destructor; null selects /dev/audio.
AudiodevOss::AudiodevOss(const char* path) : path_(strdup(path ? path : "/dev/audio")) {}

AudiodevOss::~AudiodevOss() {
    if (fd_ >= 0) Close();
    free(path_);
}

int AudiodevOss::Open() {
    // O_CLOEXEC keeps programs started during playback from inheriting the device and holding it
    // open.
    fd_ = open(path_, O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
        OssMessage("OSS open device %s: %s", path_, strerror(errno));
        return kSoundFatal;
    }
    if (ioctl(fd_, SNDCTL_DSP_GETFMTS, &formats_) < 0) {
        OssMessage("OSS device %s: can't get format due to %s", path_, strerror(errno));
        // Zero means the supported formats are unknown; SetFormat then skips its mask test and
        // relies on the driver's answer.
        formats_ = 0;
    }
    return kSoundOk;
}

int AudiodevOss::SetFormat(int bits, int encoding) {
    // Stays -1 for anything without a matching format here, such as 24-bit or 32-bit linear
    // samples.
    int wanted = -1;
    if (encoding == kEncMuLaw)
        wanted = AFMT_MU_LAW;
    else if (encoding == kEncALaw)
        wanted = AFMT_A_LAW;
    else if (encoding == kEncUnsigned && (bits == 8 || bits == 16))
        wanted = bits == 8 ? AFMT_U8 : AFMT_U16_LE;
    else if (encoding == kEncSigned && (bits == 8 || bits == 16))
        wanted = bits == 8 ? AFMT_S8 : AFMT_S16_LE;
    if (wanted < 0) {
        const char* sign = encoding == kEncUnsigned ? "unsigned"
                           : encoding == kEncSigned ? "signed"
                                                    : "";
        // Depends on the numeric order of SoundEncoding: the two laws come first, then the two
        // linear kinds.
        const char* kind = encoding <= kEncALaw     ? (encoding == kEncMuLaw ? "u-law" : "A-law")
                           : encoding <= kEncSigned ? "linear"
                                                    : "unknown";
        OssMessage("%s: unsupported encoding: %s %d-bit %s", "OSS", sign, bits, kind);
        return kSoundError;
    }
    // Samples are not converted: a format the device lacks would play as
    // noise, so it is refused.
    if (formats_ != 0 && !(formats_ & wanted)) {
        OssMessage("OSS device %s: format %#x not supported", path_, static_cast<unsigned>(wanted));
        return kSoundError;
    }
    // The driver replaces set with the format it really selected, and can succeed while choosing
    // another one, hence the comparison after the call.
    int set = wanted;
    if (ioctl(fd_, SNDCTL_DSP_SETFMT, &set) < 0) {
        OssMessage("OSS: SNDCTL_DSP_SETFMT: %s", strerror(errno));
        return kSoundError;
    }
    if (set != wanted) {
        OssMessage("OSS device %s: format %#x not supported", path_, static_cast<unsigned>(wanted));
        return kSoundError;
    }
    return kSoundOk;
}

int AudiodevOss::SetChannels(int count) {
    int n = count;
    if (ioctl(fd_, SNDCTL_DSP_CHANNELS, &n) < 0) {
        OssMessage("SNDCTL_DSP_CHANNELS: %s", strerror(errno));
        return kSoundError;
    }
    // n now holds the count the driver granted, and the stereo flag follows that value: 2 gives 1,
    // mono gives 0.
    int stereo = n == 2 ? 1 : 0;
    if (ioctl(fd_, SNDCTL_DSP_STEREO, &stereo) < 0) {
        OssMessage("SNDCTL_DSP_STEREO: %s", strerror(errno));
        return kSoundError;
    }
    return kSoundOk;
}

int AudiodevOss::SetRate(unsigned rate) {
    // The driver may put a nearby rate in speed; that counts as success.
    int speed = static_cast<int>(rate);
    if (ioctl(fd_, SNDCTL_DSP_SPEED, &speed) < 0) {
        OssMessage("SNDCTL_DSP_SPEED: %s", strerror(errno));
        return kSoundError;
    }
    return kSoundOk;
}

// The device may take only part of the data, so the loop goes on from done. A call interrupted by
// a signal is repeated, while a write of zero bytes is an error, as retrying it could spin
// forever.
int AudiodevOss::Write(unsigned char* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t w = write(fd_, buffer + done, length - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            OssMessage("OSS write: %s", w < 0 ? strerror(errno) : "nothing written");
            return kSoundError;
        }
        done += static_cast<size_t>(w);
    }
    return kSoundOk;
}

int AudiodevOss::Close() {
    int fd = fd_;
    // Reset before close, so the descriptor is not closed twice even when close reports an error.
    fd_ = -1;
    if (fd >= 0 && close(fd) != 0) {
        OssMessage("OSS close device %s: %s", path_, strerror(errno));
        return kSoundError;
    }
    return kSoundOk;
}
