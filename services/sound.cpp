/*
 * Plays event sounds, by default in a forked child so that the window manager does not wait for
 * them. The child runs PlaySoundHere, which picks a player by the name's extension and leaves the
 * search for the file to FindAndPlay. A fatal result switches EnableSound off only in the process
 * that played, so the child also reports it by its exit status, and OnSoundChildExit records it in
 * gSoundDeviceFailed for the parent.
 */
#include "services/sound.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/log.h"
#include "core/spawn.h"
#include "services/audio.h"
#include "zorcore/icon_theme.h"
#include "zorcore/paths.h"
#include "zorcore/strings.h"

ZorSoundTheme* gSoundTheme = nullptr;

namespace {

constexpr const char* kDevicePath = "/dev/audio";
constexpr const char* kSystemSounds = "/usr/share/sounds/";

std::string Expanded(const char* path) {
    char* p = ExtractPathName(path);
    std::string s = p ? p : "";
    delete[] p;
    return s;
}

// Tries the places in order and returns the first result other than kSoundNotFound. A path
// beginning with '/', '~' or '$' is played as given, with no fallback to the theme or the folders.
int FindAndPlay(Audio* audio, const char* name) {
    if (name[0] == '/') return audio->Play(name);
    if (name[0] == '~' || name[0] == '$') {
        const std::string path = Expanded(name);
        return path.empty() ? kSoundNotFound : audio->Play(path.c_str());
    }
    const size_t bufferSize = std::max<size_t>(SoundPath ? std::strlen(SoundPath) + 1 : 1, 4096);
    // Names such as "bell" or "x/bell.wav" are looked up in the theme first; a plain file name
    // such as "bell.wav" goes straight to the folders.
    if (!std::strchr(name, '.') || std::strchr(name, '/')) {
        if (!gSoundTheme) gSoundTheme = ZorSoundTheme::createCurrentTheme(true, false);
        ZorSoundTheme* theme = gSoundTheme;
        std::unique_ptr<char[]> found(new char[bufferSize]);
        // A themed file counts only when its path contains ".wav"; otherwise the folder search
        // below goes on with the original name.
        if (theme && theme->getSound(name, "", "stereo", found.get(), bufferSize) && found[0] &&
            std::strstr(found.get(), ".wav"))
            return audio->Play(found.get());
    }
    if (!SoundPath || !*SoundPath) return kSoundNotFound;
    std::string folders = SoundPath;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // Moving past the separator also ends the loop: for "a:b" (size 3) start becomes 2, then
        // 4, which is beyond the size. Empty entries, as in "a::b", are skipped.
        start = end + 1;
        if (folder.empty()) continue;
        const std::string dir =
            folder[0] == '~' || folder[0] == '$' ? Expanded(folder.c_str()) : folder;
        if (dir.empty()) continue;
        const std::string path = dir + "/" + name;
        if (path.size() >= bufferSize) continue;
        int r = audio->Play(path.c_str());
        // Only a missing file moves on to the next folder; an error or a fatal result ends the
        // search.
        if (r != kSoundNotFound) return r;
    }
    const std::string fallback = std::string(kSystemSounds) + name;
    if (fallback.size() >= bufferSize) return kSoundNotFound;
    return audio->Play(fallback.c_str());
}

// A child's exit status for a fatal play error: sound output is impossible.
constexpr int kFatalExitStatus = 3;

// Set once a sound child reported that no sound can be played: later
// sounds neither fork nor try again.
bool gSoundDeviceFailed = false;

void OnSoundChildExit(pid_t, int status, void*) {
    // A child ended by a signal has no exit status, so a crash while decoding does not turn later
    // sounds off.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kFatalExitStatus) gSoundDeviceFailed = true;
}

}  // namespace

int PlaySoundHere(const char* name) {
    if (!EnableSound || !name || !*name) return kSoundOk;
    std::unique_ptr<Audio> audio;
    const char* ext = fileNameExtension(name, 4);
    if (ext && std::strcmp(ext, "au") == 0) {
        audio = std::make_unique<AudioAu>(kDevicePath);
    } else if (!ext || std::strcmp(ext, "wav") == 0) {
        audio = std::make_unique<AudioWav>(kDevicePath);
    } else {
        LogMessage("Unsupported sound file extention '%s'", name);
        return kSoundError;
    }
    if (!EnableSound) return kSoundFatal;
    int r = FindAndPlay(audio.get(), name);
    if (r == kSoundFatal) {
        LogMessage("All sounds are disabled due to fatal play error for '%s'", name);
        EnableSound = false;
    } else if (r == kSoundNotFound) {
        LogMessage("Sound file '%s' not found", name);
    }
    return r;
}

void PlaySound(const char* name, bool noFork) {
    if (!EnableSound || gSoundDeviceFailed || !name || !*name) return;
    if (noFork) {
        PlaySoundHere(name);
        return;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid > 0) WatchChild(pid, OnSoundChildExit, nullptr);
    if (pid != 0) return;  // the parent, also when the fork failed
    // The child keeps nothing of the window manager's: default signal
    // handling (a fault while decoding ends it) and no inherited descriptor.
    PrepareChildProcess();
    const int r = PlaySoundHere(name);
    // _exit skips the parent's exit handlers and does not flush stdio, so text the child logged to
    // stdout has to be flushed first.
    fflush(stdout);
    _exit(r == kSoundFatal ? kFatalExitStatus : 0);
}
