// The objects a frame owns besides its part windows: the part images, the
// frame buttons, the title tooltip and the thumbnail; and the control-menu
// button at the left of the title bar, with its press.
#include <X11/Xlib.h>

#include "config/decor_theme.h"
#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/page_grid.h"
#include "core/x_error_trap.h"
#include "widgets/frame_button.h"
#include "widgets/mz_image.h"
#include "widgets/popup_hooks.h"
#include "widgets/tooltip.h"
#include "wm/control_menu.h"
#include "wm/focus_manager.h"
#include "wm/frame_look.h"
#include "wm/function_hooks.h"
#include "wm/lumo.h"

// Creates and frees the images, buttons, tooltip and thumbnail of a frame, and turns presses on
// the control-menu button and double clicks on the title into window actions. CreateLookObjects
// relies on the frame's windows and rectangles being there already, and FreeLookObjects undoes it.
// The flag below links two events: OnCtrlButtonPress sets it when the menu is already open, and
// OnButtonRelease hides the menu and clears it.
bool gCloseMenuOnRelease = false;

void Lumo::CreateLookObjects() {
    if (!gDisplay || !frame || this == gRootLumo) return;
    SetSideImages(true);
    SetCornerImages(cornerRects, true);
    SetTitleImages(true);
    // Made before MakeShortTitle runs, which hands the full text of a shortened title to this
    // tooltip.
    if (!titleTooltip) titleTooltip = new Tooltip(nullptr);
    if (titleBar) {
        // The slots are filled without looking at what they hold, so building a second time needs
        // FreeLookObjects first.
        frameButtons[0] = new FrameButton1(this, titleBar, buttonRects[0]);
        frameButtons[1] = new FrameButton2(this, titleBar, buttonRects[1]);
        frameButtons[2] = new FrameButton3(this, titleBar, buttonRects[2]);
        for (int i = 0; i < 3; ++i) {
            // A button's index doubles as its kind; only the middle one differs, showing "restore"
            // on a window that is already maximized.
            frameButtons[i]->SetKind(i == 1 && (state & WS_MAXIMIZED) ? FB_RESTORE : i);
            frameButtons[i]->ApplyShape();
        }
    }
    MakeShortTitle();
    CreateThumbnail();
}

void Lumo::FreeLookObjects() {
    for (FrameButton*& b : frameButtons) {
        delete b;
        // DrawTitle and OnTitleDoubleClick test these pointers, so they must not stay dangling.
        b = nullptr;
    }
    delete titleTooltip;
    titleTooltip = nullptr;
    DestroyThumbnail();
    for (int i = 0; i < 4; ++i) {
        ReleaseImage(&inactiveSideImages[i]);
        ReleaseImage(&activeSideImages[i]);
        ReleaseImage(&inactiveCornerImages[i]);
        ReleaseImage(&activeCornerImages[i]);
    }
    ReleaseImage(&inactiveTitleImage);
    ReleaseImage(&activeTitleImage);
}

void Lumo::CreateCtrlButton(const Rect& r) {
    if (!gDisplay || !titleBar) return;
    ctrlButtonRect = r;
    XSetWindowAttributes a{};
    // Motion is reported only while button 1 is held. OwnerGrabButtonMask lets pointer events
    // during a press go to our other windows as usual instead of all to this one.
    a.event_mask = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                   Button1MotionMask | ExposureMask | OwnerGrabButtonMask;
    a.background_pixel = TitlebarColor.pixel;
    unsigned long mask = CWEventMask | CWBackPixel;
    if (argbVisual) {
        // The button starts black here rather than in the title colour; DrawCtrlButton sets the
        // right pixel later because ctrlBackground records the black one.
        a.background_pixel = BlackPixel(gDisplay, gScreen);
        a.border_pixel = BlackPixel(gDisplay, gScreen);
        a.colormap = gColormap;
        mask |= CWBorderPixel | CWColormap;
    }
    // The picture it shows first (as DrawCtrlButton takes it) comes with it.
    const MzImage* picture = nullptr;
    if (gDecorTheme)
        picture = gDecorTheme->GetImage(DECOR_MENU_BUTTON, createdActive ? 0 : 1);
    else if (createdActive && TitlebarActiveImage && *TitlebarActiveImage)
        picture = gTitleActiveImage;
    else if (!createdActive && TitlebarImage && *TitlebarImage)
        picture = gTitleImage;
    if (picture && picture->pixmap) {
        a.background_pixmap = picture->pixmap;
        // CWBackPixel has to go: when both are given, X lets the background pixel override the
        // pixmap.
        mask = (mask & ~CWBackPixel) | CWBackPixmap;
    }
    // X refuses a window of zero width or height, so an empty rectangle becomes 1 by 1.
    ctrlButton =
        XCreateWindow(gDisplay, titleBar, r.x, r.y, r.width ? r.width : 1, r.height ? r.height : 1,
                      0, CopyFromParent, InputOutput, CopyFromParent, mask, &a);
    // Recorded exactly as created, so that DrawCtrlButton can tell whether the background has to
    // change.
    ctrlBackgroundIsPixel = !(mask & CWBackPixmap);
    ctrlBackground = ctrlBackgroundIsPixel ? a.background_pixel : a.background_pixmap;
    // Ties the window to this record, so that XFindContext can lead from an event's window back to
    // it.
    if (gLumoContext)
        XSaveContext(gDisplay, ctrlButton, gLumoContext, reinterpret_cast<XPointer>(this));
}

void Lumo::OnCtrlButtonPress(Time time, const Point& p, unsigned int modifiers) {
    if (IsDoubleClick(lastCtrlButtonPress, time, lastCtrlButtonPoint, p, false)) {
        // The first press of the pair may have opened the menu; the release then takes it away.
        if (ControlMenuShown(ctrlMenu)) gCloseMenuOnRelease = true;
        lastCtrlButtonPress = time;
        lastCtrlButtonPoint = p;
        // Closing asks the client; killing ends its connection: the record
        // goes with the DestroyNotify that follows, not here.
        RunWindowFunction((modifiers & ControlMask) ? ZORWM_KILL : ZORWM_CLOSE, this);
        return;
    }
    // A single press opens the control menu under the title bar (above the
    // frame's top when it would not fit below); a press while it is open
    // closes it at the release.
    if (ctrlMenu) {
        if (ControlMenuShown(ctrlMenu)) {
            gCloseMenuOnRelease = true;
        } else {
            HideShellMenus(true, false);
            HideShellTooltips();
            // Focus and stacking come before the menu is placed and shown, so the menu opens last.
            if (gFocusLumo != this) SetFocus(true);
            RaiseWindow(true);
            uint32_t top = 0, bottom = 0, left = 0, right = 0, title = 0, edge = 0;
            GetFrameBorders(&top, &bottom, &left, &right, &title, &edge);
            SetControlMenuOwner(ctrlMenu, this);
            if (!CurrentPageGrid()) AssertFailed("ctrl_button", 146);
            const Point o = ShownPageOrigin();
            // Turns the frame's position into one relative to the shown page: x = 1500 with the
            // page origin at 1280 gives 220.
            const int fx = frameRect.x - o.x, fy = frameRect.y - o.y;
            Point at;
            int gravity = 0;
            PlaceControlMenu(ctrlMenu, &at,
                             Point{fx + static_cast<int>(top), fy + static_cast<int>(top + title)},
                             &gravity);
            // Puts the menu's lower end at the top of the title bar: fy = 700, a top border of 4
            // and a menu height of 200 give y = 504.
            if (gravity & 8)
                at.y = fy + static_cast<int>(top) - static_cast<int>(ControlMenuHeight(ctrlMenu));
            if (PopupMenuToLeft && at.x < 1) at.x = p.x + 10;
            ShowControlMenu(ctrlMenu, at.x, at.y, gravity);
        }
    }
    lastCtrlButtonPress = time;
    lastCtrlButtonPoint = p;
}

// Called for each press on the title bar; a press that does not complete a double click is only
// remembered. A transient window, or one whose maximize button is not mapped, is not toggled.
void Lumo::OnTitleDoubleClick(Time time, const Point& p) {
    if (!HasFlag(WF_TRANSIENT) && IsDoubleClick(lastTitleClick, time, lastTitlePoint, p, false) &&
        frameButtons[1] && frameButtons[1]->mapped) {
        FrameButton* b = frameButtons[1];
        b->pressed = 0;
        if (state & WS_MAXIMIZED) {
            b->SetKind(FB_MAXIMIZE);
            RestoreWindow(true, true, true);
            b->Draw();
        } else if (MaximizeWindow(true, true, false)) {
            // Changed only after MaximizeWindow reports success, so a refused maximize leaves the
            // button as it was.
            b->SetKind(FB_RESTORE);
        }
    }
    lastTitleClick = time;
    lastTitlePoint = p;
}
