/*
 * Runs a modal dialog in a bare X window: records become items, Draw paints them, and EventLoop
 * turns keys and clicks into a result code. Position and title may be set before Show, which
 * creates the window from the stored fields; EventLoop answers 1 at once while there is no window.
 * The radio selection is one shared field, set by CreateItems, clicks and MoveSelection and read
 * by Draw. Tab and the arrow keys only end the loop with 5 or 6, so it is the caller that moves
 * the selection and enters the loop again.
 */
#include "widgets/pending_system_dialog.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "core/globals.h"
#include "core/x_error_trap.h"

SystemDialog::~SystemDialog() {
    if (!gDisplay) return;
    if (gc_) XFreeGC(gDisplay, gc_);
    if (font_) XFreeFont(gDisplay, font_);
    if (window) XDestroyWindow(gDisplay, window);
}

void SystemDialog::CreateItems(const DialogItemRecord* records, int count) {
    items.clear();
    for (int i = 0; i < count; ++i) {
        const DialogItemRecord& r = records[i];
        // A radio set is not kept as an item; it only supplies the initial selection. Without such
        // a record the earlier selection stays.
        if (r.kind == 2) {
            selected = r.defaultId;
            continue;
        }
        // A std::string cannot be built from a null pointer, so null text becomes empty.
        items.push_back({r.kind, r.id, r.x, r.y, r.width, r.height, r.text ? r.text : "", r.enabled,
                         r.defaultButton});
    }
}

void SystemDialog::MoveResize(int nx, int ny, int w, int h) {
    x = nx, y = ny, width = w, height = h;
    if (gDisplay && window)
        XMoveResizeWindow(gDisplay, window, x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
}

void SystemDialog::SetTitle(const char* text) {
    title = text ? text : "";
    if (gDisplay && window) XStoreName(gDisplay, window, title.c_str());
}

void SystemDialog::Show() {
    if (!gDisplay) return;
    // The window, font and GC are made on the first call and reused after each Hide.
    if (!window) {
        XSetWindowAttributes a{};
        a.background_pixel = WhitePixel(gDisplay, gScreen);
        a.event_mask = KeyPressMask | ButtonPressMask | ExposureMask;
        // X refuses a window of zero width or height, hence the minimum of 1.
        window = XCreateWindow(gDisplay, gRoot, x, y, static_cast<unsigned>(width > 0 ? width : 1),
                               static_cast<unsigned>(height > 0 ? height : 1), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
        // Xlib takes property data of format 32 as an array of long, even where long has 64 bits.
        long shadow = 0;
        Atom atom = XInternAtom(gDisplay, "_KDE_WM_WINDOW_SHADOW", False);
        XChangeProperty(gDisplay, window, atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&shadow), 1);
        font_ = XLoadQueryFont(gDisplay, "fixed");
        XGCValues v{};
        v.foreground = BlackPixel(gDisplay, gScreen);
        // Without the font the GC keeps the server's default one.
        if (font_) v.font = font_->fid;
        gc_ = XCreateGC(gDisplay, window, GCForeground | (font_ ? GCFont : 0), &v);
    }
    XMapRaised(gDisplay, window);
    XSync(gDisplay, False);
    GrabKeys();
    // The title comes once the dialog holds the keyboard: whoever sees it
    // can type into the dialog.
    XStoreName(gDisplay, window, title.c_str());
    XSync(gDisplay, False);
}

// The grab fails while the window is not yet viewable or another client holds the keyboard, so it
// is tried up to 50 times with a server round trip between tries. Running out of tries is not
// reported.
void SystemDialog::GrabKeys() {
    for (int i = 0; i < 50; ++i) {
        if (XGrabKeyboard(gDisplay, window, True, GrabModeAsync, GrabModeAsync, CurrentTime) ==
            GrabSuccess)
            break;
        XSync(gDisplay, False);
    }
}

void SystemDialog::Hide() {
    if (gDisplay && window) {
        XUngrabKeyboard(gDisplay, CurrentTime);
        // Clears only the name on the server; the title field keeps its text for the next Show.
        XStoreName(gDisplay, window, "");
        XUnmapWindow(gDisplay, window);
        XSync(gDisplay, False);
    }
}

void SystemDialog::Draw() {
    if (!gDisplay || !window || !gc_) return;
    XClearWindow(gDisplay, window);
    for (const Item& it : items) {
        std::string text = it.text;
        if (it.kind == 1) text = std::string(it.id == selected ? "(*) " : "( ) ") + text;
        if (it.kind == 1 && !it.enabled) text += " -";
        if (it.kind == 0) {
            // Buttons have a fixed size of 80 by 22, whatever the record says; the hit test in
            // EventLoop uses the same numbers.
            XDrawRectangle(gDisplay, window, gc_, it.x, it.y, 80, 22);
            XDrawString(gDisplay, window, gc_, it.x + 8, it.y + 15, text.c_str(),
                        static_cast<int>(text.size()));
        } else if (it.kind != 4) {
            XDrawString(gDisplay, window, gc_, it.x, it.y + 13, text.c_str(),
                        static_cast<int>(text.size()));
        }
    }
    XFlush(gDisplay);
}

int SystemDialog::EventLoop() {
    if (!gDisplay || !window) return 1;
    Draw();
    // The dialog holds the keyboard while it waits.
    GrabKeys();
    for (;;) {
        XEvent ev;
        // Blocks until this window gets one of these events; other events stay in the queue.
        XWindowEvent(gDisplay, window, KeyPressMask | ButtonPressMask | ExposureMask, &ev);
        if (ev.type == Expose) {
            // A count above 0 means more Expose events follow, so only the last of a run redraws.
            if (ev.xexpose.count == 0) Draw();
            continue;
        }
        if (ev.type == ButtonPress) {
            for (const Item& it : items) {
                // A radio button takes a click at any x within its row, while a push button also
                // checks x.
                if (ev.xbutton.y < it.y || ev.xbutton.y > it.y + 22) continue;
                if (it.kind == 0 && ev.xbutton.x >= it.x && ev.xbutton.x <= it.x + 80) return it.id;
                if (it.kind == 1 && it.enabled) {
                    selected = it.id;
                    Draw();
                }
            }
            continue;
        }
        // Index 0 gives the unshifted keysym, so Shift+Tab can arrive as XK_Tab and the shift
        // state has to be checked.
        KeySym sym = XLookupKeysym(&ev.xkey, 0);
        bool shift = ev.xkey.state & ShiftMask;
        switch (sym) {
            case XK_Return:
            case XK_KP_Enter:
            case XK_space:
                return 0;
            case XK_Escape:
                return 1;
            case XK_Tab:
                return shift ? 6 : 5;
            case XK_ISO_Left_Tab:
            case XK_Up:
                return 6;
            case XK_Down:
                return 5;
            default:
                break;
        }
    }
}

// The set identifier is ignored, as the dialog keeps one selection.
int SystemDialog::GetSelected(int) const { return selected; }

void SystemDialog::MoveSelection(int, bool forward) {
    std::vector<int> ids;
    for (const Item& it : items)
        if (it.kind == 1 && it.enabled) ids.push_back(it.id);
    if (ids.empty()) return;
    size_t at = 0;
    bool found = false;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == selected) at = i, found = true;
    // A selection that is not among the enabled buttons goes to the first one, in either
    // direction.
    if (!found)
        selected = ids[0];
    else
        selected = ids[(at + (forward ? 1 : ids.size() - 1)) % ids.size()];
    Draw();
}
