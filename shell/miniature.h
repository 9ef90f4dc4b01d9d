// The miniature of a managed window in the pager's page area: the window's
// icon (in the maximised pager its live picture) at its place on the
// desktop, scaled down; its title as a tooltip, a preview beside the pager,
// and drags that move the window, also to another page.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include "core/geometry.h"
#include "core/rect.h"

class Lumo;
class Tooltip;
class FrameButton3;

class Miniature {
public:
    Miniature(Lumo* owner, const Rect& desktopRect);
    ~Miniature();
    Miniature(const Miniature&) = delete;
    Miniature& operator=(const Miniature&) = delete;

    // Creates gMiniatureContext (start-up).
    static void Initialize();

    Window window = 0;
    Rect rect;  // page-area coordinates
    Lumo* owner = nullptr;
    bool active = false;
    Tooltip* tooltip = nullptr;
    bool mapped = false;
    bool dragging = false;
    FrameButton3* closeButton = nullptr;
    Picture picture = 0;

    void Map();
    void Unmap();
    void Raise();
    void Move(const Point& p);
    void MoveResize(const Rect& r);
    // exposed: drawn for an Expose (the server painted the background).
    void UpdateThumbnail(bool exposed = false);
    void CreatePicture();
    void FreePicture();

    void OnEnter();
    void OnLeave(const XCrossingEvent* ev);
    void RestartTooltip();
    void OnButton1Press(XButtonEvent* ev);
    void OnButton2Press(XButtonEvent* ev);
    void ShowWindowMenu(XButtonEvent* ev);
    void ShowPreview();
    void HidePreview();
    void PlaceCloseButton();
    void HideCloseButton();

private:
    // The background colour the window has now.
    unsigned long background_ = 0;
    // Drags the miniature (button 1 or 2) until the release; whether it moved.
    bool DragLoop(XButtonEvent* ev, unsigned int button, bool threshold);
    void PlaceOwnerAt(const Point& pagerPoint);
};

extern XContext gMiniatureContext;

// The miniature of a window, or null.
Miniature* MiniatureOf(Window w);

// Restacks the miniatures, top first, each close button above its
// miniature; then the pager's close button goes to the focused window.
void RestackMiniatures(Miniature** array, int count);
