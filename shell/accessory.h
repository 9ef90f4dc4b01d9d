// Accessories: pictures placed on the screen by the configuration, each
// shown by a child process of its own with its own display connection. The
// window manager only starts the child and, at exit, ends it.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

class MzImage;

class Accessory {
public:
    enum Mode { kBackground = 0, kOnTop = 1, kApplication = 2 };

    // Keeps copies of the texts; a mode other than "Background", "OnTop" and
    // "Application" (exact) is logged and taken as "Background".
    Accessory(const char* file, const char* context, const char* position, const char* modeText);
    ~Accessory();
    Accessory(const Accessory&) = delete;
    Accessory& operator=(const Accessory&) = delete;

    // Forks the child; the parent keeps its pid and returns at once.
    void Start();
    // SIGTERM to the child's process group while the child is ours and
    // not yet reaped.
    void Kill();

    // In the child.
    void Redraw();
    void ApplyShape();
    void Show();
    [[noreturn]] void RunLoop();

    Window window = 0;
    MzImage* image = nullptr;
    char* file = nullptr;
    char* context = nullptr;
    char* position = nullptr;
    int mode = kBackground;
    pid_t pid = 0;
    Pixmap shapePixmap = 0;
    GC shapeGC = nullptr;

private:
    [[noreturn]] void RunChild();
};

// Ends every accessory's child (exit, restart and crash paths; safe in a
// signal handler).
void KillAccessories();
// Ends the children and deletes the records (the exit and restart paths).
void EndAccessories();

// The record of an rc file's accessory line.
Accessory* NewAccessory(const char* image, const char* imageContext, const char* position,
                        const char* mode);
