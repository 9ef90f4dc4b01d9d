#include "widgets/dialog.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/set_variable.h"
#include "config/variables.h"
#include "core/event.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/lock_state.h"
#include "core/modal_wait.h"
#include "core/signal_pipe.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/button.h"
#include "widgets/composite_hints.h"
#include "widgets/font_slots.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/text_draw.h"
#include "wm/atoms.h"
#include "wm/focus_manager.h"
#include "wm/window_query.h"
#include "zorcore/messages.h"

Dialog* gRunningDialog = nullptr;
MzImage* gDialogImage = nullptr;
int gDialogButtonWidth = 88;
int gDialogButtonHeight = 32;

static bool gDialogsReady = false;

void InitDialogs() {
    if (gDialogsReady) return;
    gDialogsReady = true;
    if (!gDialogTimer) gDialogTimer = new Timer;
    Button::Initialize();
    if (DialogImage && *DialogImage) {
        gDialogImage = LoadIconImage(DialogImage, gDialogTimer, 0, nullptr, false);
        if (!gDialogImage) SetOwnedText(&DialogImage, nullptr);
    }
    const char* cancel = GetZorWMMessage(4, "Cancel");
    XRectangle ext{};
    GetTextExtents(FONT_DIALOG, cancel, static_cast<int>(std::strlen(cancel)), &ext);
    const int m = ext.height / 4;
    gDialogButtonHeight = std::max(32, ext.height + 2 * m);
    gDialogButtonWidth = std::max(88, ext.width + 2 * m);
}

void FinishDialogs() {
    ReleaseImage(&gDialogImage);
    gDialogsReady = false;
}

Dialog::Dialog(const Rect& r) : rect(r) {
    XSetWindowAttributes attrs{};
    attrs.background_pixel = DialogColor.pixel;
    attrs.event_mask = KeyPressMask | KeyReleaseMask | ExposureMask;
    window = XCreateWindow(gDisplay, gRoot, r.x, r.y, std::max(1u, r.width), std::max(1u, r.height),
                           0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWEventMask, &attrs);
    SetCompositeHints(window, XA_NET_WM_WINDOW_TYPE_DIALOG, DialogShadow, DialogOpacity,
                      DialogFadeShow, DialogFadeHide);
    if (gDialogImage) gDialogImage->SetBackground(window);
    XSetTransientForHint(gDisplay, window, gRoot);
}

Dialog::~Dialog() {
    if (gDialogTimer) gDialogTimer->CancelBoundTo(this);
    if (gRunningDialog == this) gRunningDialog = nullptr;
    if (window) {
        ForgetTextDrawable(window);
        XErrorTrap trap;
        XDestroyWindow(gDisplay, window);
    }
    std::free(title);
}

void Dialog::MoveResize(const Rect& r) {
    // A dialog of a very long text stays inside X's 16-bit range.
    rect = ClampXRect(r.x, r.y, r.width, r.height);
    XMoveResizeWindow(gDisplay, window, rect.x, rect.y, rect.width, rect.height);
}

void Dialog::SetTitle(const char* text) {
    char* copy = strdup(text ? text : "");
    if (!copy) return;
    std::free(title);
    title = copy;
    XTextProperty prop{};
    // The window's name as far as a screen could show it.
    std::string shown(
        title, static_cast<size_t>(TextBytesForWidth(title, static_cast<int>(std::strlen(title)),
                                                     DisplayWidth(gDisplay, gScreen))));
    char* list[1] = {shown.data()};
    if (XmbTextListToTextProperty(gDisplay, list, 1, XCompoundTextStyle, &prop) < Success) return;
    XSetWMName(gDisplay, window, &prop);
    if (prop.value) XFree(prop.value);
}

void Dialog::Show() {
    if (IsScreenLocked()) return;
    previousActive = ReadActiveWindow();
    XMapRaised(gDisplay, window);
    SetFocusWindow(window, RevertToParent, CurrentTime, true);
}

void Dialog::Hide() {
    XUnmapWindow(gDisplay, window);
    // A dialog refused while locked was never shown: the focus stays.
    if (IsScreenLocked()) return;
    RestoreFocus();
    // The focus owner may have gone meanwhile: the root then names the
    // window that was active before, unless something else took over.
    if (ReadActiveWindow() == window) {
        long v = static_cast<long>(previousActive);
        XChangeProperty(gDisplay, gRoot, XA_NET_ACTIVE_WINDOW, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&v), 1);
    }
}

void Dialog::StartCountdown(int64_t seconds, int res) {
    if (seconds == 0) return;
    countdown = seconds;
    countdownResult = res;
    if (gDialogTimer)
        gDialogTimer->SetTimeout(1000, new Callback<Dialog>(this, &Dialog::OnCountdownTimer));
}

void Dialog::OnCountdownTimer() {
    // The countdown of a dialog opened before the lock waits while the
    // screen is locked: it never answers behind the locker.
    if (IsScreenLocked()) {
        if (gDialogTimer)
            gDialogTimer->SetTimeout(1000, new Callback<Dialog>(this, &Dialog::OnCountdownTimer));
        return;
    }
    if (countdown > 0) {
        --countdown;
        if (gDialogTimer)
            gDialogTimer->SetTimeout(1000, new Callback<Dialog>(this, &Dialog::OnCountdownTimer));
        ShowCountdown(false);
    } else {
        result = countdownResult;
    }
}

void Dialog::StopCountdown() {
    countdown = 0;
    countdownResult = -1;
    result = -1;
    if (gDialogTimer) {
        // The pattern belongs to the queue; every equal tick goes.
        gDialogTimer->ResetTimeout(new Callback<Dialog>(this, &Dialog::OnCountdownTimer));
    }
    ShowCountdown(true);
}

void Dialog::ShowCountdown(bool remove) {
    const unsigned long left = countdown > 0 ? static_cast<unsigned long>(countdown) : 0;
    if (!title) {
        if (remove) {
            SetTitle("");
            return;
        }
        char text[48];
        std::snprintf(text, sizeof text, "... , %lu c.", left);
        SetTitle(text);
        DrawTitle();
        return;
    }
    char* cut = strdup(title);
    if (!cut) return;
    if (char* comma = std::strrchr(cut, ',')) {
        unsigned long n = 0;
        int used = -1;
        // Only a trailing ", N c." is the countdown's own suffix.
        if (std::sscanf(comma, ", %lu c.%n", &n, &used) == 1 && used > 0 && comma[used] == '\0')
            *comma = '\0';
    }
    if (remove) {
        SetTitle(cut);
    } else {
        const size_t size = std::strlen(cut) + 32;
        char* text = static_cast<char*>(std::malloc(size));
        if (text) {
            std::snprintf(text, size, "%s, %lu c.", cut, left);
            SetTitle(text);
            std::free(text);
        }
        DrawTitle();
    }
    std::free(cut);
}

namespace {

struct DialogFilter {
    const Dialog* dialog;
    Window keysFrom;  // the window the loop took the keyboard from, or 0
};

// The events the modal loop takes; the rest stay queued for the main loop.
// Keys that reached the earlier holder of the keyboard before the loop took
// it are the question's too.
Bool TakeDialogEvent(Display*, XEvent* ev, XPointer arg) {
    const DialogFilter* f = reinterpret_cast<const DialogFilter*>(arg);
    switch (ev->type) {
        case ButtonPress:  // a click elsewhere is replayed, so the pointer never stays frozen
        case Expose:
        case DestroyNotify:
        case UnmapNotify:
            return True;
        case KeyPress:
        case KeyRelease:
            if (f->keysFrom && ev->xkey.window == f->keysFrom) return True;
            return f->dialog->OwnsWindow(ev->xany.window) ? True : False;
        default:
            return f->dialog->OwnsWindow(ev->xany.window) ? True : False;
    }
}

}  // namespace

int Dialog::EventLoop() {
    // A dialog asked for while the screen is locked is never shown and
    // answers as Escape does (cancel, no, ok for a notice).
    if (RefuseWhileLocked(title && *title ? title : "dialog")) return 1;
    Dialog* outer = gRunningDialog;
    gRunningDialog = this;
    // The keys reach the question whatever holds the keyboard below it.
    KeyboardTakeover keys(gDisplay, window);
    DialogFilter filter{this, keys.TakenFrom()};
    XEvent ev;
    int answer = -1;
    while (answer == -1) {
        while (answer == -1 &&
               XCheckIfEvent(gDisplay, &ev, TakeDialogEvent, reinterpret_cast<XPointer>(&filter))) {
            switch (ev.type) {
                case KeyPress: {
                    char buffer[2] = {0, 0};
                    KeySym sym = 0;
                    if (XLookupString(&ev.xkey, buffer, 1, &sym, nullptr) == 1)
                        answer = OnKey(static_cast<unsigned char>(buffer[0]));
                    break;
                }
                case KeyRelease: {
                    const KeySym sym = XLookupKeysym(&ev.xkey, 0);
                    if (sym == XK_Tab)
                        answer = (ev.xkey.state & ShiftMask) ? kDialogBackward : kDialogForward;
                    else if (sym == XK_Up)
                        answer = kDialogBackward;
                    else if (sym == XK_Down)
                        answer = kDialogForward;
                    break;
                }
                case ButtonPress:
                    if (ev.xbutton.button == Button1 && OwnsWindow(ev.xbutton.window))
                        answer = OnButtonPress(&ev.xbutton);
                    else
                        XAllowEvents(gDisplay, ReplayPointer, CurrentTime);
                    break;
                case Expose:
                    if (!OnExpose(ev.xexpose.window)) gEvent.HandleExpose(&ev.xexpose);
                    break;
                case DestroyNotify:
                case UnmapNotify:
                    gEvent.DispatchEvent(&ev);
                    break;
                default:
                    break;
            }
            if (gDialogTimer) gDialogTimer->CheckTimeout(nullptr);
            if (answer == -1 && result != -1) answer = result;
        }
        if (answer != -1) break;
        if (gDialogTimer) gDialogTimer->CheckTimeout(nullptr);
        if (result != -1) {
            answer = result;
            break;
        }
        // A recorded signal (the session ends, or restarts) cancels the
        // dialog; the main loop then acts on it.
        if (!WaitForModalInput(gDialogTimer, 1000) || SignalsWaiting()) {
            answer = 1;
            break;
        }
        if (gDialogTimer) gDialogTimer->CheckTimeout(nullptr);
        // The main queue runs while the dialog is idle.
        if (gTimer && result == -1 && XPending(gDisplay) == 0) gTimer->CheckTimeout(nullptr);
        if (result != -1) answer = result;
    }
    gRunningDialog = outer;
    return answer;
}
