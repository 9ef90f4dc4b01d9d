// Window life-cycle events: what is managed, docked, shown again or
// released, and in which order the window operations run. Every request on
// a client window runs inside an error trap: the client may be gone.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "app/event.h"
#include "app/signals.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/command_line.h"
#include "core/event_queue.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/grabs.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/server_sync.h"
#include "core/x_error_trap.h"
#include "services/screen_saver.h"
#include "services/sound.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/pager.h"
#include "shell/taskbar.h"
#include "shell/taskbar_button.h"
#include "wm/atoms.h"
#include "wm/client_messages.h"
#include "wm/client_properties.h"
#include "wm/configure_request.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "wm/ewmh_state.h"
#include "wm/focus_manager.h"
#include "wm/function_hooks.h"
#include "wm/icccm_readers.h"
#include "wm/lumo.h"
#include "wm/property_reader.h"
#include "wm/window_attributes.h"
#include "wm/window_query.h"
#include "wm/window_title.h"
#include "zorcore/display.h"

namespace {

Lumo* LumoOf(Window w) {
    if (!gDisplay || !w || !gLumoContext) return nullptr;
    XPointer data = nullptr;
    if (XFindContext(gDisplay, w, gLumoContext, &data) != 0) return nullptr;
    return reinterpret_cast<Lumo*>(data);
}

int PositiveModulo(int value, int size) {
    if (size <= 0) return value;
    int r = value % size;
    return r < 0 ? r + size : r;
}

bool IsVirtualKeyboard(const List<Lumo>& list, const Lumo* l, Window w) {
    for (ListNode<Lumo>* n = list.head; n && n->item; n = n->next)
        if (n->item == l || n->item->client == w) return true;
    return false;
}

bool IsNamedVirtualKeyboard(Window w) {
    // Only top-level windows reach here: its own name tells.
    return w && WindowNamed(w, "der-urav");
}

// Whether a DestroyNotify for the window already waits in Xlib's queue. The
// predicate only notes a match and never takes the event, so the queue stays
// as it is; the look adds no request and waits for no reply.
Bool NoteDestroyOf(Display*, XEvent* ev, XPointer arg) {
    auto* match = reinterpret_cast<std::pair<Window, bool>*>(arg);
    if (ev->type == DestroyNotify && ev->xdestroywindow.window == match->first)
        match->second = true;
    return False;
}

bool DestroyQueued(Window w) {
    std::pair<Window, bool> match{w, false};
    XEvent unused;
    TakeQueuedEvent(gDisplay, NoteDestroyOf, reinterpret_cast<XPointer>(&match), &unused);
    return match.second;
}

void ReleaseSaveSet(Lumo* l) {
    if (l->clientLost || !l->client) return;
    XErrorTrap trap;
    XRemoveFromSaveSet(gDisplay, l->client);
}

// Unlinks a record that is given up without the release steps (a window
// that turned override-redirect, or one closed at once) and frees it. The
// destructor takes it out of the focus lists and clears gFocusLumo.
void DropRecord(Lumo* l) {
    ReleaseSaveSet(l);
    gDesktop.windows.Remove(l);
    if (l->taskbarButton) l->taskbarButton->Unmap();
    delete l;
    UpdateClientList();
}

// A window flagged to be closed at once: left at the bottom-right corner of
// the work area and asked to close.
void CloseAtOnce(Lumo* l) {
    {
        XErrorTrap trap;
        XReparentWindow(gDisplay, l->client, gRoot, gWorkArea.x + static_cast<int>(gWorkArea.width),
                        gWorkArea.y + static_cast<int>(gWorkArea.height));
    }
    l->SendMessage(XA_WM_DELETE_WINDOW);
    DropRecord(l);
}

// focusOnMap: the window takes the focus once shown, so a plain show maps
// its frame with the focused look already.
void ShowNewWindow(Lumo* l, bool focusOnMap) {
    bool minimize = false;
    if (l->wmHints) {
        if (!l->HasFlag(WF_FOCUS_ON_CLICK) && (l->wmHints->flags & InputHint) && !l->wmHints->input)
            l->SetFlags(WF_NO_FOCUS);
        if ((l->wmHints->flags & StateHint) && l->wmHints->initial_state == IconicState)
            minimize = true;
    }
    if (!minimize && l->HasFlag(WF_INIT_MINIMIZE)) minimize = true;
    if (minimize) {
        if (!l->MinimizeWindow(false, true, true)) l->ShowWindow(false);
        return;
    }
    if (l->HasFlag(WF_FULLSCREEN) || l->HasFlag(WF_INIT_MAXIMIZE)) {
        if (l->MaximizeWindow(false, false, l->HasFlag(WF_FULLSCREEN))) {
            // The maximise button turns into the restore button with the
            // frame buttons.
        } else {
            l->ShowWindow(false);
        }
        return;
    }
    if (l->state & WS_MINIMIZED) {
        if (!l->RestoreWindow(false, false, true)) l->ShowWindow(false);
    } else {
        if (l->WillMapFocused(focusOnMap)) l->PresetFocusLook();
        l->ShowWindow(false);
    }
}

}  // namespace

void WmEvent::HandleMapRequest(XMapRequestEvent* ev) {
    HideAllMenus(false, false);
    const Window w = ev->window;
    if (!gDisplay || w == gRoot) return;
    Lumo* l = gDesktop.FindWindow(w, false);
    // A new window's geometry, attributes and properties come in one batch,
    // which serves the whole map request.
    std::optional<PropertyPrefetch> prefetch;
    if (!l) prefetch.emplace(w);
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!ReadWindowGeometry(w, &root, &x, &y, &width, &height, &border, &depth)) return;
    if (static_cast<int16_t>(width) < 0 || static_cast<int16_t>(height) < 0) {
        LogMessage("window size is probably invalid: %d(%d)x%d(%d)", width,
                   static_cast<int16_t>(width), height, static_cast<int16_t>(height));
        return;
    }
    bool isNew = false;
    if (!l) {
        int pid = 0;
        GetWindowPid(w, &pid);
        CheckBusyPid(pid);
        char* title = GetWindowTitle(w, false, nullptr);
        XClassHint hint{nullptr, nullptr};
        ReadClassHint(w, &hint);
        Indicator* ind = FindExternalTrayItem(title, &hint);
        if (!ind) ind = FindIndicatorByName(title, &hint);
        bool docked = false;
        if (ind) {
            ind->Dock(w, pid);
            docked = true;
        } else if (IsTrayWindow(w, title, hint.res_name, hint.res_class, nullptr)) {
            docked = DockNewTrayWindow(w, pid);
        }
        if (docked) {
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
            std::free(title);
            return;
        }
        // The record takes the names instead of reading them again.
        OfferWindowNames(w, title, hint.res_name, hint.res_class);
        l = new Lumo(w, false, pid);
        prefetch->KeepClientPropertiesOnly();
        if (l->IsClientLost()) {
            UnmanageWindow(l, w);
            return;
        }
        gDesktop.windows.InsertTail(l);
        isNew = true;
    }
    if (l->HasFlag(WF_CLOSE_SOON)) {
        CloseAtOnce(l);
        return;
    }
    Time t = 1;
    const bool focusOnMap =
        (ClickToFocus || FocusOnMap) && (!isNew || !GetUserTime(w, &t) || t != 0);
    ShowNewWindow(l, focusOnMap && !(l->state & WS_MINIMIZED));
    // The shortcut keys of a new window follow its map, so that the server
    // handles the map first (the client may be gone by now).
    if (isNew) {
        XErrorTrap trap;
        GrabShortcutKeys(w, true);
    }
    if (l->taskbarButton) l->taskbarButton->Map();

    if (l->state & WS_MINIMIZED) {
        gFocusMgr.unmapped.Remove(l);
        gFocusMgr.unmapped.InsertTail(l);
    } else if (focusOnMap) {
        l->SetFocus(true);
    }
    if (l->createdActive && !l->focusLookPreset && !l->LooksActive()) {
        // Created in the focused look, shown without it.
        l->DrawTitle(true, false);
        l->SetFrameFocusLook();
    }
    l->createdActive = false;
    if (l->focusLookPreset) {
        // The focus went elsewhere: the frame takes the look it has.
        l->focusLookPreset = false;
        l->DrawTitle(true, false);
        l->SetFrameFocusLook();
    }
    UpdateClientList();
    if (l->HasStrut()) UpdateWorkArea(false);
    if (l->HasFlag(WF_ONBOTTOM)) {
        SetStackingState(l, 0x400);
        l->LowerWindow();
    }
    // A new frame got both properties while it was configured; writing the
    // same values again would only repeat their PropertyNotify.
    l->UpdateDecoHash(!(isNew && l->decoHashWritten));
    PlaySound(OpenSound, false);
}

void WmEvent::HandleMapNotify(XMapEvent* ev) {
    const Window w = ev->window;
    Lumo* l = LumoOf(w);
    // The frame and its parts are mapped by the window manager itself: their
    // MapNotify (seen on the root) may come after the window was minimised
    // again, and must not show it. A frame mapped while the screen is locked
    // still goes below the locker.
    const bool framePart = l && l != gRootLumo && w != l->client;
    if (framePart) {
        // Nothing but the locker step below.
    } else if (l) {
        if (ev->override_redirect && l != gRootLumo) {
            // The window turned override-redirect: it is given up as it is.
            {
                XErrorTrap trap;
                XSelectInput(gDisplay, w, NoEventMask);
                Window root = 0;
                int x = 0, y = 0;
                unsigned width, height, border, depth;
                if (XGetGeometry(gDisplay, w, &root, &x, &y, &width, &height, &border, &depth))
                    XReparentWindow(gDisplay, w, gRoot, x, y);
            }
            DropRecord(l);
            return;
        }
        List<Lumo> vkbd;
        gDesktop.FindVkbdWindows(&vkbd);
        const bool isVkbd = vkbd.count > 0 && IsVirtualKeyboard(vkbd, l, w);
        if (isVkbd) gFocusLumo = l;
        if (!l->mapped) {
            HideAllMenus(true, false);
            HideAllTooltips();
            GrabServer(gDisplay);
            if (l->state & WS_MINIMIZED) {
                l->RestoreWindow(false, false, true);
            } else {
                l->ShowWindow(false);
                if (l->taskbarButton) l->taskbarButton->Map();
                if (!l->clientLost) {
                    XErrorTrap trap;
                    XAddToSaveSet(gDisplay, l->client);
                }
            }
            if (!isVkbd && (ClickToFocus || FocusOnMap)) l->SetFocus(true);
            UngrabServer(gDisplay);
        }
        if (isVkbd) l->YieldFocus(true);
    } else if (ev->event == gRoot && ev->override_redirect && NoteOverrideRedirectMapped(w) &&
               gTaskbar && !gTaskbar->IsTaskbarWindow(w)) {
        if (gFocusLumo)
            RestoreFocus();
        else
            gDesktop.FocusUnderPointer(false);
    }
    if (gScreenSaver && gScreenSaver->GetLocker() && w != gScreenSaver->GetLockerWindow()) {
        std::vector<Window> windows(static_cast<size_t>(4 + 2 * gDesktop.windows.count));
        int count = 0;
        CollectOnTopWindows(windows.data(), &count);
        bool present = false;
        for (int i = 0; i < count; ++i) present = present || windows[i] == w;
        if (!present) windows[count++] = w;
        RestackWindows(gDisplay, windows.data(), count);
    }
}

void WmEvent::HandleUnmapNotify(XUnmapEvent* ev) {
    const Window w = ev->window;
    // Docking a mapped window unmaps it as it leaves the root: only the
    // icon's own unmap, reported to itself, releases it.
    if (ev->event != w && FindIndicatorByWindow(w, false)) return;
    NoteTopLevelGone(w);
    Lumo* l = LumoOf(w);
    if (l == gRootLumo) l = nullptr;
    // Only the client's own unmap releases it, not that of a frame part.
    if (l && l->client != w) return;
    if (w == gRoot) return;
    // A client destroyed while mapped reports its unmap and then its
    // destruction. When the destruction is already queued, the window is
    // gone: it is released as lost, without a withdrawal sent to a window
    // that no longer exists (each request would only come back as an error).
    if (l && !l->clientLost && DestroyQueued(w)) l->SetClientLost(true, "DestroyNotify");
    GrabServer(gDisplay);
    if (l && !l->clientLost) {
        l->SetWMState(WithdrawnState);
        const int rw = gRootLumo ? static_cast<int>(gRootLumo->frameRect.width)
                                 : static_cast<int>(gScreenRect.width);
        const int rh = gRootLumo ? static_cast<int>(gRootLumo->frameRect.height)
                                 : static_cast<int>(gScreenRect.height);
        XErrorTrap trap;
        XReparentWindow(gDisplay, l->client, gRoot, PositiveModulo(l->clientRect.x, rw),
                        PositiveModulo(l->clientRect.y, rh));
        // The client gets back the border it had before it was framed; a
        // withdrawn window carries no page or window state of ours.
        XSetWindowBorderWidth(gDisplay, l->client, static_cast<unsigned>(l->origBorderWidth));
        XDeleteProperty(gDisplay, l->client, XA_NET_WM_DESKTOP);
        XDeleteProperty(gDisplay, l->client, XA_NET_WM_STATE);
        NotePropertyWritten(l->client, XA_NET_WM_STATE);
        XUnmapWindow(gDisplay, l->client);
    }
    UnmanageWindow(l, w);
    UngrabServer(gDisplay);
}

void WmEvent::HandleDestroyNotify(XDestroyWindowEvent* ev) {
    NoteTopLevelGone(ev->window);
    // The record is our own memory: the server is grabbed only when there
    // is a managed client to release (not for a frame, nor for a window
    // released already when its unmap was handled).
    Lumo* l = LumoOf(ev->window);
    if (!l || l == gRootLumo || l->client != ev->window) return;
    GrabServer(gDisplay);
    l->SetClientLost(true, "DestroyNotify");
    UnmanageWindow(l, ev->window);
    UngrabServer(gDisplay);
}

void WmEvent::UnmanageWindow(Lumo* l, Window w) {
    if (UsePager && gPager) {
        if (!OneClickRun)
            gPager->HideCloseButton();
        else if (l && l->miniature)
            l->miniature->HideCloseButton();
    }
    if (w && gDisplay && !(l && w == l->client && l->clientLost)) {
        XErrorTrap trap;
        XSelectInput(gDisplay, w, NoEventMask);
    }
    if (l && l->mapped) l->UnmapWindow(false);
    if (w && UseTaskbar) {
        if (Indicator* ind = FindIndicatorByWindow(w, true)) {
            delete ind;
            if (gTaskbar && !gTaskbar->hidden) {
                gTaskbar->LayoutTray(0);
                gTaskbar->RedrawBackground(0);
            }
            if (!l) {
                gDesktop.FocusUnderPointer(false);
                return;
            }
        }
    }
    if (!l) {
        if (w && IsNamedVirtualKeyboard(w)) RestoreFocus();
        return;
    }
    const bool hadStrut = l->HasStrut();
    ReleaseSaveSet(l);

    bool focusMoved = false;
    List<Lumo> vkbd;
    gDesktop.FindVkbdWindows(&vkbd);
    for (ListNode<Lumo>* n = vkbd.head; n && n->item; n = n->next)
        if (n->item->client == w) gFocusLumo = l;
    if (gFocusLumo == l) {
        l->YieldFocus(true);
        focusMoved = true;
    }
    gFocusMgr.unmapped.Remove(l);
    gFocusMgr.mapped.Remove(l);
    gDesktop.windows.Remove(l);
    if (l->taskbarButton) l->taskbarButton->Unmap();
    delete l;

    UpdateClientList();
    if (focusMoved && !ClickToFocus) gDesktop.FocusUnderPointer(true);
    if (hadStrut) UpdateWorkArea(false);

    if (gQuitOnLastWin && gDesktop.windows.count == 0 && gFocusMgr.mapped.count == 0 &&
        gFocusMgr.unmapped.count == 0) {
        LogMessage("'quitOnLastWin' arg is set, no windows - quit from zor");
        UseConfirmDialog = false;
        UseExitDialog = false;
        // Our own duz-ezavez, wherever dar-od is installed.
        SendFunctionToSelf("ZORWM_EXIT");
    }
}

// Managed windows follow the window manager's policy, also for a request
// that names their frame or a part of it; any other window gets what it
// asks for.
void WmEvent::HandleConfigureRequest(XConfigureRequestEvent* ev) {
    HandleClientConfigureRequest(ev);
    Lumo* l = LumoOf(ev->window);
    if (l && l != gRootLumo && l->previewWindow && l->previewShown) {
        XUnmapWindow(gDisplay, l->previewWindow);
        l->previewShown = false;
    }
}

void WmEvent::HandleCirculateRequest(XCirculateRequestEvent* ev) {
    HandleClientCirculateRequest(ev);
}

void WmEvent::HandlePropertyNotify(XPropertyEvent* ev) {
    if (TakeServerSyncEvent(ev)) return;
    ForgetKnownCardinals(ev->window, ev->atom);
    HandleClientPropertyNotify(ev);
}

void WmEvent::HandleColormapNotify(XColormapEvent* ev) {
    HandleClientColormapNotify(ev);
    Lumo* l = gDesktop.FindWindow(ev->window, false);
    if (l && l->clientLost) UnmanageWindow(l, ev->window);
}

void WmEvent::HandleClientMessageEvent(XClientMessageEvent* ev) {
    Lumo* l = LumoOf(ev->window);
    if (l && ev->message_type == XA_WM_CHANGE_STATE && ev->data.l[0] == IconicState) {
        l->MinimizeWindow(true, true, true);
        return;
    }
    HandleClientMessage(l, ev);
}

void WmEvent::HandleShapeNotify(XEvent* ev) {
    auto* se = reinterpret_cast<XShapeEvent*>(ev);
    if (se->kind != ShapeBounding) return;
    if (Lumo* l = LumoOf(se->window)) {
        l->ShapeFrame(false);
        if (l->previewWindow && l->previewShown) {
            XUnmapWindow(gDisplay, l->previewWindow);
            l->previewShown = false;
        }
    }
}
