// Animations from ANIM files.
#include "widgets/anim_image.h"

#include <cstring>
#include <new>
#include <string>

#include "config/variables.h"
#include "core/callback.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/anim_format.h"
#include "widgets/image_file.h"
#include "widgets/pixmap_image.h"

// An allocation failure also gives null, which CreateFrames reports like an unsupported image.
MzImage* CreateContainedImage(const char* data, size_t length) {
    if (!data || length < 9 || std::memcmp(data, "/* XPM */", 9) != 0) return nullptr;
    return new (std::nothrow) PixmapImage(data, length, 0, false);
}

AnimImage::AnimImage() = default;

// On a read or parse error the object is left without frames and with loadStatus set, so callers
// must check loadStatus.
AnimImage::AnimImage(const char* fileName, Timer* queue) {
    const char* name = fileName ? fileName : "";
    std::string bytes;
    switch (ReadImageFile(name, &bytes)) {
        case IMAGE_FILE_OK:
            break;
        case IMAGE_FILE_CANNOT_OPEN:
            LogMessage("cannot open animation file: '%s'", name);
            loadStatus = IMAGE_DATA_ERROR;
            return;
        default:
            LogMessage("cannot access animation file: '%s'", name);
            loadStatus = IMAGE_DATA_ERROR;
            return;
    }
    AnimFile parsed;
    const char* message = nullptr;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // With ImageAnimation off one section is parsed, so frameCount is at most 1 and InitFrames
    // arms no timer.
    if (ReadAnimFile(data, bytes.size(), ImageAnimation ? -1 : 1, &parsed, &message) != 0) {
        LogMessage(message, name);
        loadStatus = IMAGE_DATA_ERROR;
        return;
    }
    // Must be set before CreateFrames, because InitFrames arms the timer from it.
    timerQueue = queue;
    loadStatus = CreateFrames(data, parsed, name);
    // Runs even when a later frame failed to load, so the first frame's handles are still picked
    // up if it exists.
    if (frameCount >= 1) SelectFrame();
}

// Builds the frames in file order, because a reference duplicates a frame that is already built.
// Stops at the first bad one and returns its status; the remaining entries stay null.
int AnimImage::CreateFrames(const unsigned char* file, const AnimFile& parsed, const char* name) {
    int n = static_cast<int>(parsed.sections.size());
    frameCount = n;
    currentFrame = 0;
    intervals = new int[static_cast<size_t>(n > 0 ? n : 1)]();
    // All intervals are filled before InitFrames, since ArmTimer reads the current one there.
    for (int i = 0; i < n; ++i) intervals[i] = parsed.sections[static_cast<size_t>(i)].interval;
    InitFrames();
    for (int i = 0; i < n; ++i) {
        const AnimSection& s = parsed.sections[static_cast<size_t>(i)];
        MzImage* frame = nullptr;
        // A reference must point backwards: section 2 may name 0 or 1, but not 2 itself. Negative
        // indexes were already refused by the parser.
        if (!s.reference)
            frame = CreateContainedImage(reinterpret_cast<const char*>(file + s.dataOffset),
                                         static_cast<size_t>(s.lengthOrIndex));
        else if (s.lengthOrIndex < i && frames[s.lengthOrIndex])
            frame = frames[s.lengthOrIndex]->Duplicate();
        if (!frame) {
            LogMessage("unsupported image is contained in %s", name);
            return IMAGE_DATA_ERROR;
        }
        // Stored before its status is checked, so the destructor releases a failed frame too.
        frames[i] = frame;
        if (frame->loadStatus != IMAGE_OK) {
            frame->ReportError(name);
            return frame->loadStatus;
        }
    }
    return IMAGE_OK;
}

// Expects frameCount, intervals, currentFrame and timerQueue to be set. The array starts zeroed,
// so frames not filled in yet read as null.
void AnimImage::InitFrames() {
    frames = new MzImage*[static_cast<size_t>(frameCount > 0 ? frameCount : 1)]();
    targetWindow = 0;
    targetX = targetY = 0;
    backgroundMode = false;
    if (frameCount >= 2 && timerQueue) ArmTimer();
}

// Uses the current frame's own time, raised to the minimum: 0 and 4 become 10, 250 stays 250.
void AnimImage::ArmTimer() {
    int ms = intervals ? intervals[currentFrame] : 0;
    if (ms < kAnimMinIntervalMs) ms = kAnimMinIntervalMs;
    timerQueue->SetTimeout(static_cast<uint64_t>(ms),
                           new Callback<AnimImage>(this, &AnimImage::OnTimer));
}

// A fresh callback with the same object and method serves as the pattern for finding the pending
// one.
void AnimImage::CancelTimer() {
    if (!timerQueue) return;
    // The queue deletes the pattern.
    timerQueue->ResetTimeout(new Callback<AnimImage>(this, &AnimImage::OnTimer));
}

AnimImage::~AnimImage() {
    if (frames) {
        for (int i = 0; i < frameCount; ++i) ReleaseImage(frames[i]);
        delete[] frames;
        delete[] intervals;
        frames = nullptr;
        intervals = nullptr;
        // A timer left in the queue would call OnTimer on a destroyed object. InitFrames arms one
        // only from two frames up.
        if (frameCount >= 2) CancelTimer();
    } else {
        delete[] intervals;
    }
    // The X resources belong to the frames.
    pixmap = mask = 0;
    gc = nullptr;
}

// Copies the current frame's handles without taking ownership, so it must run again after frames
// or currentFrame change. If the frame is missing, the handles are cleared but the size is kept.
void AnimImage::SelectFrame() {
    if (frames && currentFrame < frameCount && frames[currentFrame]) {
        MzImage* f = frames[currentFrame];
        pixmap = f->pixmap;
        mask = f->mask;
        gc = f->gc;
        width = f->width;
        height = f->height;
    } else {
        pixmap = mask = 0;
        gc = nullptr;
    }
}

void AnimImage::NextFrame() {
    if (++currentFrame >= frameCount) currentFrame = 0;
    SelectFrame();
}

// Advances one frame, redraws and arms the next run. A redrawHook replaces the built-in drawing.
// The object is used again after each hook, so a hook must not delete it.
void AnimImage::OnTimer() {
    NextFrame();
    if (frameChangedHook) frameChangedHook->Execute();
    if (redrawHook) {
        redrawHook->Execute();
    } else if (targetWindow && gDisplay) {
        // The window may be gone: a failed redraw forgets it.
        XErrorTrap trap;
        // In background mode the zero size clears the whole window, and True asks for Expose
        // events so the contents over the background are redrawn. Otherwise only the image's
        // rectangle is cleared, which removes the old frame where the new one is transparent.
        if (backgroundMode) {
            MzImage::SetBackground(targetWindow);
            XClearArea(gDisplay, targetWindow, 0, 0, 0, 0, True);
        } else {
            if (width > 0 && height > 0)
                XClearArea(gDisplay, targetWindow, targetX, targetY, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), False);
            MzImage::Display(targetWindow, ImagePoint{targetX, targetY});
            XFlush(gDisplay);
        }
        // Later runs then skip the drawing but still advance the frames and call the hooks.
        if (trap.Failed()) targetWindow = 0;
    }
    if (afterRedrawHook) afterRedrawHook->Execute();
    // currentFrame has already moved on, so this uses the new frame's time.
    if (frameCount >= 1 && timerQueue) ArmTimer();
}

AnimImage* AnimImage::NewSibling() const {
    auto* a = new AnimImage;
    a->frameCount = frameCount;
    a->currentFrame = currentFrame;
    a->timerQueue = timerQueue;
    a->intervals = new int[static_cast<size_t>(frameCount > 0 ? frameCount : 1)]();
    for (int i = 0; i < frameCount; ++i) a->intervals[i] = intervals ? intervals[i] : 0;
    // Comes after the intervals and currentFrame are copied, as it may arm the copy's timer. The
    // copy starts with no target window.
    a->InitFrames();
    return a;
}

// Each frame is duplicated separately, so the copy owns its images and runs its own timer from the
// same current frame.
MzImage* AnimImage::Duplicate() {
    AnimImage* a = NewSibling();
    for (int i = 0; i < frameCount; ++i)
        if (frames && frames[i]) a->frames[i] = frames[i]->Duplicate();
    a->SelectFrame();
    return a;
}

// Remembers the target so that OnTimer can repaint there; the latest call replaces the earlier
// target.
void AnimImage::Display(Drawable drawable, ImagePoint at) {
    targetWindow = drawable;
    targetX = at.x;
    targetY = at.y;
    MzImage::Display(drawable, at);
}

void AnimImage::SetBackground(Window window) {
    backgroundMode = true;
    targetWindow = window;
    MzImage::SetBackground(window);
}

// Width and height are those of the current frame. When they already match, every frame is
// duplicated unscaled and withMask plays no part.
MzImage* AnimImage::GetScaledImage(ImageSize size, bool withMask) {
    if (size.width == width && size.height == height) return Duplicate();
    AnimImage* a = NewSibling();
    for (int i = 0; i < frameCount; ++i)
        if (frames && frames[i]) a->frames[i] = frames[i]->GetScaledImage(size, withMask);
    a->SelectFrame();
    return a;
}

// A rectangle covering the whole current frame becomes a plain duplicate. Sizes are compared in 64
// bits, so one beyond the int range is not cut down first.
MzImage* AnimImage::GetSubImage(const Rect& rect, bool withMask) {
    if (rect.x == 0 && rect.y == 0 && static_cast<int64_t>(rect.width) == width &&
        static_cast<int64_t>(rect.height) == height)
        return Duplicate();
    AnimImage* a = NewSibling();
    for (int i = 0; i < frameCount; ++i)
        if (frames && frames[i]) a->frames[i] = frames[i]->GetSubImage(rect, withMask);
    a->SelectFrame();
    return a;
}

// The same offset is applied to every frame; a zero offset needs only a duplicate.
MzImage* AnimImage::GetOffsetImage(ImagePoint offset) {
    if (offset.x == 0 && offset.y == 0) return Duplicate();
    AnimImage* a = NewSibling();
    for (int i = 0; i < frameCount; ++i)
        if (frames && frames[i]) a->frames[i] = frames[i]->GetOffsetImage(offset);
    a->SelectFrame();
    return a;
}
