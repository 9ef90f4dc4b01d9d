// The screen saver and screen locker: the idle timer, the saver program,
// the locker panel and the monitor power state.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

class ScreenSaverDBus;

// The locker's password panel.
class Panel {
public:
    Panel() = default;
    virtual ~Panel() = default;
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // True when the user has finished entering the password.
    bool IsInputDone() const { return inputDone; }
    void Redraw();
    void OnButtonPress(XButtonEvent* ev);
    void OnKeyPress(XKeyEvent* ev);

    Window window = 0;
    bool inputDone = false;
};

// The setting named ScreenSaver (the saver command) shares the name, so
// code that sees both writes "class ScreenSaver" for the type.
class ScreenSaver {
public:
    // cmd: the saver program, or "internal" for the built-in lock;
    // delaySeconds: idle seconds before it starts.
    ScreenSaver(const char* cmd, int delaySeconds);
    ~ScreenSaver();
    ScreenSaver(const ScreenSaver&) = delete;
    ScreenSaver& operator=(const ScreenSaver&) = delete;

    // The locker panel while the screen is locked, else null.
    Panel* GetLocker() const { return locker; }
    // The locker panel's window, or 0.
    Window GetLockerWindow() const { return locker ? locker->window : 0; }
    // True when the finished process was the saver program or the locker's
    // password check.
    bool OnChildExit(pid_t pid);
    void StopDBusListener();
    // Rebuilds the locker window for a new screen size.
    void RecreateLocker();

    char* command = nullptr;
    int delay = 0;
    Panel* locker = nullptr;
    ScreenSaverDBus* dbus = nullptr;
    pid_t saverPid = 0;
    pid_t checkPid = 0;
};

extern class ScreenSaver* gScreenSaver;

// Copies the default colours into the locker's colour settings.
void InitLockerColors();
// Prepares the commands run when the monitor goes off and on while locked.
void BuildDpmsCallbacks();
// True while the window manager has switched the monitor off.
bool IsDpmsOff();
// Switches the monitor on and clears the monitor-off state.
void DpmsOn();
// Re-arms the timer that switches the monitor off while locked.
void StartLockDpmsTimer(class ScreenSaver* saver);
