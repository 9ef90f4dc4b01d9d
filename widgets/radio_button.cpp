/*
 * Implements radio buttons as small X windows that draw their own mark, label and frame, and sets
 * that keep track of the selected one. An X context maps each window back to its object. The
 * selection changes either through the modal press loop or through MoveSelection, and both clear
 * the old button's state before marking the new one. Drawing uses the shared graphics contexts, so
 * these must exist before a button is drawn.
 */
#include "widgets/radio_button.h"

#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/variables.h"
#include "core/globals.h"
#include "core/modal_wait.h"
#include "core/x_error_trap.h"
#include "widgets/colors.h"
#include "widgets/dialog.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/text_draw.h"

namespace {

// Zero until the first button is constructed; lookups before that return null.
XContext gRadioButtonContext = 0;

// The colours of the marks: outer arc, inner arc, fill, lower-right shade,
// the pressed or disabled fill.
struct MarkColors {
    bool ready = false;
    XColor outer{}, inner{}, fill{}, shade{}, dimFill{};
} gMark;

void PrepareMarks() {
    if (gMark.ready) return;
    gMark.ready = true;
    AllocColorRGB(0x8080, 0x8080, 0x8080, &gMark.outer, nullptr, nullptr);
    AllocColorRGB(0, 0, 0, &gMark.inner, nullptr, nullptr);
    AllocColorRGB(0xf8f8, 0xfcfc, 0xf8f8, &gMark.fill, nullptr, nullptr);
    AllocColorRGB(0xd8d8, 0xdcdc, 0xd8d8, &gMark.shade, nullptr, nullptr);
    AllocColorRGB(0xb8b8, 0xbcbc, 0xb8b8, &gMark.dimFill, nullptr, nullptr);
}

// The 12 x 12 disc at (0, y): the fill, the shade of the lower right, the
// outer arc of the upper left and the inner arc inside it.
void DrawMark(Window w, int y, bool dim) {
    XSetForeground(gDisplay, gGC, (dim ? gMark.dimFill : gMark.fill).pixel);
    // X angles count in 64ths of a degree, so 360 * 64 is the full circle.
    XFillArc(gDisplay, w, gGC, 0, y, 12, 12, 0, 360 * 64);
    XSetForeground(gDisplay, gGC, gMark.shade.pixel);
    // The shade runs from 300 degrees counterclockwise to 120, the dark arcs below from 45 to 225.
    // They are drawn later so that they cover the shade where the two overlap, between 45 and 120.
    XDrawArc(gDisplay, w, gGC, 1, y + 1, 9, 9, 300 * 64, 180 * 64);
    if (dim) {
        XSetForeground(gDisplay, gGC, gMark.fill.pixel);
        XDrawArc(gDisplay, w, gGC, 0, y, 11, 11, 300 * 64, 180 * 64);
    }
    XSetForeground(gDisplay, gGC, gMark.outer.pixel);
    XDrawArc(gDisplay, w, gGC, 0, y, 11, 11, 45 * 64, 180 * 64);
    XSetForeground(gDisplay, gGC, gMark.inner.pixel);
    XDrawArc(gDisplay, w, gGC, 1, y + 1, 9, 9, 45 * 64, 180 * 64);
}

}  // namespace

RadioButton* FindRadioButton(Window w) {
    if (!gRadioButtonContext || !w) return nullptr;
    XPointer found = nullptr;
    if (XFindContext(gDisplay, w, gRadioButtonContext, &found) != 0) return nullptr;
    return reinterpret_cast<RadioButton*>(found);
}

// Clearing the flag makes the next button constructed allocate the mark colours again.
void FinishRadioButtons() { gMark.ready = false; }

// Only the label pointer is kept, so the text must outlive the button.
RadioButton::RadioButton(Window parent, int px, int py, const char* text, int slot, int val,
                         bool on)
    : x(px), y(py), label(text ? text : ""), font(slot), value(val), enabled(on) {
    if (!gRadioButtonContext) gRadioButtonContext = XUniqueContext();
    PrepareMarks();
    XRectangle ext{};
    GetTextExtents(font, label, static_cast<int>(std::strlen(label)), &ext);
    const int h = ext.height;
    // The 12-pixel disc is centred in the window. A text height of 8 gives height 16, markY 2 and
    // textTop 4; a height of 13 gives height 19, markY 3 and textTop 3.
    if (h + 2 < 12) {
        markY = 2;
        height = 16;
    } else {
        height = h + 6;
        markY = (h - 6) >> 1;
    }
    textTop = (height - h) / 2;
    // ext.y is the top of the text relative to the baseline, negative above it, so subtracting it
    // moves down from the top to the baseline.
    baselineY = textTop - ext.y;
    textX = 16 - ext.x;
    textWidth = ext.width + 1;
    textHeight = h;
    width = ext.width + 22;
    XSetWindowAttributes attrs{};
    attrs.background_pixel = DialogColor.pixel;
    attrs.event_mask =
        ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | ExposureMask;
    window = XCreateWindow(gDisplay, parent, x, y, std::max(1, width), std::max(1, height), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                           &attrs);
    XSaveContext(gDisplay, window, gRadioButtonContext, reinterpret_cast<XPointer>(this));
    if (gDialogImage) {
        // The piece of the dialog's picture under this button becomes its window background, which
        // Draw relies on when it clears the old frame.
        backgroundImage = gDialogImage->GetOffsetImage({x, y});
        if (backgroundImage) backgroundImage->SetBackground(window);
    }
}

RadioButton::~RadioButton() {
    ReleaseImage(&backgroundImage);
    // The mapping is removed along with the window, so FindRadioButton can't return a deleted
    // object.
    XDeleteContext(gDisplay, window, gRadioButtonContext);
    ForgetTextDrawable(window);
    XErrorTrap trap;
    XDestroyWindow(gDisplay, window);
}

void RadioButton::Map() { XMapWindow(gDisplay, window); }

// Without the label only the mark and the frame are redrawn, which is enough for a change of state
// and leaves the text alone.
void RadioButton::Draw(bool withLabel) {
    XErrorTrap trap;
    DrawMark(window, markY, (state & kRadioPressed) || !enabled);
    const int ox = textX - 2, oy = textTop - 2, ow = textWidth + 2, oh = textHeight + 4;
    if (state & kRadioSelected) {
        XSetForeground(gDisplay, gGC, gBlackColor.pixel);
        // The 4-pixel dot starts 4 pixels into the 12-pixel disc, leaving 4 on each side.
        XFillArc(gDisplay, window, gGC, 4, markY + 4, 4, 4, 0, 360 * 64);
        XSetForeground(gDisplay, gDashGC, ButtonStringColor.pixel);
        XDrawRectangle(gDisplay, window, gDashGC, ox, oy, ow, oh);
    } else if (backgroundImage) {
        // Erases the dashed frame as four one-pixel strips, so the background picture returns and
        // the label inside stays. The extra pixel is there because XDrawRectangle covers ow + 1 by
        // oh + 1 pixels.
        XClearArea(gDisplay, window, ox, oy, ow + 1, 1, False);
        XClearArea(gDisplay, window, ox, oy + oh, ow + 1, 1, False);
        XClearArea(gDisplay, window, ox, oy, 1, oh + 1, False);
        XClearArea(gDisplay, window, ox + ow, oy, 1, oh + 1, False);
    } else {
        XSetForeground(gDisplay, gGC, DialogColor.pixel);
        XDrawRectangle(gDisplay, window, gGC, ox, oy, ow, oh);
    }
    if (!withLabel) return;
    const int len = static_cast<int>(std::strlen(label));
    if (enabled) {
        DrawString(window, font, &DialogStringColor, gGC, 17, baselineY, label, len);
    } else {
        // White text one pixel lower and to the right, under the dark gray text, gives the
        // disabled label its engraved look.
        DrawString(window, font, &gWhiteColor, gGC, 18, baselineY + 1, label, len);
        DrawString(window, font, &gPresetColors[kColorDarkGray], gGC, 17, baselineY, label, len);
    }
}

void RadioButton::OnPress(XButtonEvent*) {
    if (!enabled) return;
    state |= kRadioPressed;
    Draw(false);
    for (;;) {
        XEvent ev;
        // A termination request lets go of the button without a choice.
        if (!NextModalEvent(ButtonReleaseMask | EnterWindowMask | LeaveWindowMask, &ev, window)) {
            state &= ~kRadioPressed;
            Draw(false);
            return;
        }
        // Leaving only lifts the mark; the loop goes on, and coming back presses it again.
        if (ev.type == LeaveNotify) {
            state &= ~kRadioPressed;
            Draw(false);
        } else if (ev.type == EnterNotify) {
            state |= kRadioPressed;
            // A release event carries the button state from just before it, so the release of
            // button 1 still has Button1Mask set.
            Draw(false);
        } else if (ev.type == ButtonRelease && (ev.xbutton.state & Button1Mask)) {
            break;
        }
    }
    // The pressed bit is gone if the pointer was outside at the release, and the selection then
    // stays.
    if (!(state & kRadioPressed)) return;
    state &= ~kRadioPressed;
    // The old button is cleared and redrawn before this one takes over, so two never show as
    // selected. Pressing the selected button again skips this.
    if (set) {
        RadioButton* old = set->selected;
        if (old && old != this) {
            old->state = 0;
            old->Draw(false);
        }
        set->selected = this;
    }
    state = kRadioSelected;
    Draw(false);
}

RadioSet::RadioSet(RadioButton* const* list, int n, int setId, int defaultId)
    : count(n > 0 ? n : 0), id(setId) {
    if (count) {
        buttons = new RadioButton*[count];
        // The pointer array is copied, so the caller's list may go away, but the buttons
        // themselves now belong to the set.
        std::copy(list, list + count, buttons);
    }
    for (int i = 0; i < count; ++i) {
        buttons[i]->set = this;
        if (buttons[i]->value == defaultId) selected = buttons[i];
    }
    if (!selected && count) selected = buttons[0];
    // Only the state is set here; the dot appears at the button's next Draw.
    if (selected) selected->state |= kRadioSelected;
}

RadioSet::~RadioSet() {
    // Deleting a button destroys its X window, so the display must still be open.
    for (int i = 0; i < count; ++i) delete buttons[i];
    delete[] buttons;
}

void RadioSet::Map() {
    for (int i = 0; i < count; ++i) buttons[i]->Map();
}

int RadioSet::GetSelectedId() const { return selected ? selected->value : -1; }

int RadioSet::MoveSelection(bool forward) {
    if (count == 0) return -1;
    int start = 0;
    for (int i = 0; i < count; ++i)
        if (buttons[i] == selected) start = i;
    // Forward: the following buttons up to the last, then the first one.
    // Backward: the preceding ones, then on from the last, each once.
    std::vector<int> order;
    // With four buttons and index 2 selected, forward tries 3, 0 and backward tries 1, 0, 3.
    if (forward) {
        for (int k = start + 1; k < count; ++k) order.push_back(k);
        if (start != 0) order.push_back(0);
    } else {
        for (int k = start - 1; k >= 0; --k) order.push_back(k);
        for (int k = count - 1; k > start; --k) order.push_back(k);
    }
    for (int k : order) {
        RadioButton* b = buttons[k];
        if (!b->enabled) continue;
        // The old selection is cleared only once an enabled button is found, so a failed search
        // changes nothing.
        if (selected) {
            selected->state = 0;
            selected->Draw(false);
        }
        selected = b;
        b->state |= kRadioSelected;
        b->Draw(false);
        return b->value;
    }
    return -1;
}
