// Event-sound players: a reader per file kind (WAV, AU) streams the samples
// through one 4096-byte buffer to an output device (ALSA or OSS).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Results of the play and device operations.
enum SoundResult { kSoundOk = 0, kSoundError = -1, kSoundNotFound = -2, kSoundFatal = -3 };
// Sample encodings.
enum SoundEncoding { kEncMuLaw = 0, kEncALaw = 1, kEncUnsigned = 2, kEncSigned = 3 };

constexpr size_t kSoundBufferSize = 4096;

class Audiodev {
public:
    virtual ~Audiodev() = default;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int Prepare() { return 0; }
    virtual int Write(unsigned char* buffer, size_t length) = 0;
    virtual int Drain() { return 0; }
    virtual int SetFormat(int bits, int encoding) = 0;
    virtual int SetChannels(int count) = 0;
    virtual int SetRate(unsigned rate) = 0;
};

class AudiodevAlsa : public Audiodev {
public:
    ~AudiodevAlsa() override;
    int Open() override;
    int Close() override;
    int Prepare() override;
    int Write(unsigned char* buffer, size_t length) override;
    int Drain() override;
    int SetFormat(int bits, int encoding) override;
    int SetChannels(int count) override;
    int SetRate(unsigned rate) override;

private:
    void* pcm_ = nullptr;  // snd_pcm_t
    int format_ = 1;       // SND_PCM_FORMAT_U8
    int channels_ = 1;
    unsigned rate_ = 8000;
    int bytesPerSample_ = 1;
};

class AudiodevOss : public Audiodev {
public:
    explicit AudiodevOss(const char* path);
    ~AudiodevOss() override;
    int Open() override;
    int Close() override;
    int Write(unsigned char* buffer, size_t length) override;
    int SetFormat(int bits, int encoding) override;
    int SetChannels(int count) override;
    int SetRate(unsigned rate) override;

private:
    char* path_;
    int fd_ = -1;
    int formats_ = 0;
};

class Audio {
public:
    // Makes the device the settings allow; without one, logs and switches
    // EnableSound off.
    explicit Audio(const char* devicePath);
    virtual ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;
    virtual int Play(const char* path);

    int Open();
    int Close();
    int SetFormat(int bits, int encoding);
    int SetChannels(int count);
    int SetRate(unsigned rate);
    // Streams length bytes of the file to the device; with swapBytes each
    // sample's bytes are reversed (big-endian samples to little-endian).
    int PlayData(FILE* file, uint64_t length, bool swapBytes = false);

protected:
    Audiodev* device_ = nullptr;
    int sampleBytes_ = 1;
    int channels_ = 1;
};

class AudioWav : public Audio {
public:
    using Audio::Audio;
    int Play(const char* path) override;
};

class AudioAu : public Audio {
public:
    using Audio::Audio;
    int Play(const char* path) override;
};
