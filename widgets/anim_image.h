// An animation: XPM frames from an ANIM file, each shown for its own time,
// driven by a timer queue. The inherited pixmap, mask, gc and size are
// borrowed from the current frame.
#pragma once
#include "widgets/mz_image.h"

class Timer;

// Shortest display time the frame timer is armed with, so that a time of
// 0 cannot run the timer again inside its own run.
constexpr int kAnimMinIntervalMs = 10;

class AnimImage : public MzImage {
public:
    AnimImage();
    // The name is used as it is; with ImageAnimation off only the first
    // frame is read.
    AnimImage(const char* fileName, Timer* timerQueue);
    ~AnimImage() override;

    MzImage* Duplicate() override;
    void Display(Drawable drawable, ImagePoint at) override;
    void SetBackground(Window window) override;
    MzImage* GetOffsetImage(ImagePoint offset) override;
    MzImage* GetSubImage(const Rect& rect, bool withMask) override;
    MzImage* GetScaledImage(ImageSize size, bool withMask) override;

    void OnTimer();
    void NextFrame();
    void SelectFrame();

    int frameCount = 0;
    MzImage** frames = nullptr;
    int* intervals = nullptr;
    Timer* timerQueue = nullptr;
    int currentFrame = 0;
    Drawable targetWindow = 0;
    int targetX = 0;
    int targetY = 0;
    bool backgroundMode = false;

private:
    // A new animation with this one's count, queue, current frame and
    // intervals; frames left null for the caller to fill.
    AnimImage* NewSibling() const;
    void InitFrames();
    void ArmTimer();
    void CancelTimer();
    int CreateFrames(const unsigned char* file, const struct AnimFile& parsed, const char* name);
};

// A PixmapImage from a frame's data, or null unless it begins "/* XPM */".
MzImage* CreateContainedImage(const char* data, size_t length);
