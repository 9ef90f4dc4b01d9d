// The tray's indicators: the windows of applications docked through the
// system-tray protocol, and the indicators of the [Indicators] section,
// which run a function or command on a click, or start a program whose
// window they then hold. Each sits in a frame window inside the
// taskbar's tray window and carries a tooltip that also shows the tray's
// balloon messages.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "core/list.h"

class Menu;
class MzImage;
class Tooltip;
struct AppAttributes;

class Indicator {
public:
    // functionString null or empty: a docked application's indicator, not
    // listed and without a window until Dock.
    Indicator(const char* functionString, const char* name, const char* tooltipText,
              const char* imageName, const char* imageContext);
    ~Indicator();
    Indicator(const Indicator&) = delete;
    Indicator& operator=(const Indicator&) = delete;

    // Embeds the window into the tray; false when it could not (no
    // taskbar, or the window's attributes cannot be read).
    bool Dock(Window clientWindow, pid_t pid);

    // Balloon messages of the system-tray protocol.
    void BeginMessage(int64_t timeout, uint64_t length, int64_t id);
    void AppendMessageData(const char* chunk);
    void ShowMessage(int32_t displayTime);
    void CancelMessage();

    void OnEnter();
    void OnLeave();
    void OnButtonPress(Time time);
    void OnButtonRelease(Time time);
    void OnButton3Press(int rootX, int rootY);

    // Layout and drawing.
    void Move(int x, int y);
    void LoadImage(bool redraw);
    void SetImage(MzImage* image, bool useDefault);
    void ApplyShape();
    void Draw();
    void SetBackgroundFrom(MzImage* image, int x, int y, bool redraw);
    void UpdateBackground(MzImage* image, bool redraw);

    // Takes the client window out of the frame before the tray goes (the
    // frame is destroyed with it); Dock puts it into the new tray.
    void DetachFromTray();

    bool IsKeyboardIndicator() const;
    bool IsSecurityLabelIndicator() const;
    bool HasTrueColourImage() const;

    Tooltip* tooltip = nullptr;
    bool qt5Icon = false;
    Window client = 0;
    Window formerParent = 0;
    char* name = nullptr;
    char* functionString = nullptr;
    char* tooltipText = nullptr;
    char* imageName = nullptr;
    char* imageContext = nullptr;
    pid_t pid = 0;  // a child of ours while not reaped, else 0
    Window frame = 0;
    MzImage* image = nullptr;
    MzImage* backgroundPiece = nullptr;
    Pixmap composed = 0;
    MzImage* composedImage = nullptr;       // not owned
    MzImage* composedBackground = nullptr;  // not owned
    bool embedded = true;
    char balloonText[60] = {};
    uint64_t balloonLength = 0;
    int64_t balloonId = -1;
    int64_t balloonTimeout = 0;
    int x = 0, y = 0;
    Time pressTime = 0, lastClickTime = 0;
    int functionNumber = 0;
    Menu* button3Menu = nullptr;
    int clientDepth = 0;

private:
    void CreateOwnWindow();
    void ArmBalloonCancel();
    void DrawLabel();
    AppAttributes* attributes = nullptr;  // the record this indicator entered
    char* attributesKey = nullptr;
    bool cancelArmed = false;
};

// Every indicator of the tray, in tray order.
extern List<Indicator> gIndicators;
// Indicators that started a program whose window has not docked yet.
extern List<Indicator> gExternalTrayItems;

// The tray icon size S and the gap G between indicators.
extern int gTrayIconSize;
extern int gIndicatorGap;
// The margin around the indicators in the tray window.
constexpr int kIndicatorMargin = 3;

void UpdateTraySpacing();
void InitTraySizes();
// Hides every shown tooltip of the shell (the tray indicators').
void HideAllTooltips();

Indicator* FindIndicatorByWindow(Window w, bool unlink);
Indicator* FindIndicatorByFrame(Window w);
Indicator* FindIndicatorByName(const char* title, const XClassHint* hint);
Indicator* FindExternalTrayItem(const char* title, const XClassHint* hint);
Indicator* FindKbIndicator();
Indicator* FindMacLevelIndicator();

// A child process ended: the indicator that started it goes. True when
// one had that process id.
bool RemoveIndicatorByPid(pid_t pid);

// A window the tray docking rule accepts gets a new "external(xembedded)"
// indicator; false (and no indicator) when it could not be docked.
bool DockNewTrayWindow(Window w, pid_t pid);

// The taskbar's tray goes away: every client window leaves its frame. The
// new tray docks them again.
void DetachAllIndicators();
void RedockAllIndicators();
// Every indicator is destroyed (exit).
void DeleteAllIndicators();

// Cancels every indicator's tooltip.
void CancelIndicatorTooltips();

// The security-label text (user, label, X security) cut to size - 1.
void FormatSecurityLabelText(char* buffer, size_t size);

// Redraws every indicator in list order.
void RedrawAllIndicators();
// Each indicator's background from the tray background.
void UpdateAllIndicatorBackgrounds(MzImage* image, bool redraw);

// Places every indicator in the tray; true when all fit in one line. The
// width the indicators take goes to *width.
bool LayoutIndicators(int* width);

// The tray layout with no server, for n indicators.
struct IndicatorLayoutInput {
    int n = 0;
    int iconSize = 16;     // S
    int gap = 6;           // G
    int buttonHeight = 0;  // B
    int barWidth = 0, barHeight = 0;
    int clockWidth = 0;  // 0: no clock
    bool vertical = false;
};
struct IndicatorLayout {
    int columns = 1;
    int length = 0;  // the tray length T the columns were counted for
    bool oneLine = false;
    int trayHeight = 0;
    int width = 0;
};
IndicatorLayout ComputeIndicatorLayout(const IndicatorLayoutInput& in);
// Where indicator i goes in that layout.
void IndicatorCell(const IndicatorLayoutInput& in, const IndicatorLayout& layout, int i, int* x,
                   int* y);

// The balloon text after a chunk: appends to text (0-terminated, at most
// 59 characters) what fits under the announced length; true when the
// message is complete.
bool AppendBalloonChunk(char text[60], uint64_t length, const char* chunk);

// The events of indicator windows (exposure, crossing, buttons, icon and
// shape changes); true when the event was an indicator's.
bool HandleIndicatorEvent(XEvent* ev);
