/*
 * Builds the window manager's own dialogs as a frame window holding a title bar and the body
 * window inherited from Dialog. CreateItems fills the body from an item list, MoveResize places
 * the frame around it, and Show dims the screen before mapping; Hide undoes both. Exposes and
 * presses are routed by window id, and presses, keys and focus moves answer with a result number,
 * or -1 when there is none yet. After MoveResize, rect describes the frame and not the body, and
 * drawing, showing and hiding depend on that. The drawing code shares gGC and leaves its
 * foreground changed.
 */
#include "widgets/system_dialog.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/decor_theme.h"
#include "config/set_variable.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/lock_state.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "widgets/button.h"
#include "widgets/colors.h"
#include "widgets/composite_hints.h"
#include "widgets/font_slots.h"
#include "widgets/image_factory.h"
#include "widgets/map_effect.h"
#include "widgets/mz_image.h"
#include "widgets/preset_colors.h"
#include "widgets/radio_button.h"
#include "widgets/screen_dim.h"
#include "widgets/text_draw.h"
#include "wm/atoms.h"
#include "wm/desktop.h"

// Shared by the dialogs: the constructor may change it, and MoveResize and DrawTitle read the
// current value, not the one in force when their dialog was created.
int gDialogTitleHeight = 18;

// Gives the condition's truth as its value and prints a message on failure, but never stops the
// program, so callers must test the result and leave by themselves.
#define DIALOG_ASSERT(cond)                                                                      \
    ((cond) ? true                                                                               \
            : (std::fprintf(stderr, "Assertion failed: file \"%s\", line %d\n", "system_dialog", \
                            __LINE__),                                                           \
               false))

namespace {

// A horizontal gradient of the active title colours over the width.
Pixmap MakeTitleGradient(int width, int height) {
    // 0 means no gradient was made; otherwise the caller owns the pixmap and must free it.
    if (width < 2 || height < 1) return 0;
    Pixmap pm = XCreatePixmap(gDisplay, gRoot, width, height, gDepth);
    // At most one band per pixel column, so no band is empty; a setting below 1 gives a single
    // band of the first colour.
    const int steps = std::clamp(GradTitlebarColors, 1, width);
    const XColor& a = TitlebarActiveColor;
    const XColor& b = TitlebarActiveColor2;
    for (int i = 0; i < steps; ++i) {
        // Both edges come from the same formula, so bands meet without gaps: width 100 in 3 steps
        // gives 0-33, 33-66 and 66-100.
        const int x0 = width * i / steps, x1 = width * (i + 1) / steps;
        // Dividing by steps - 1 makes the last band reach the second colour exactly; a single step
        // would otherwise divide by zero.
        const int den = steps > 1 ? steps - 1 : 1;
        auto mix = [&](unsigned short from, unsigned short to) {
            return static_cast<unsigned short>(from + (static_cast<int>(to) - from) * i / den);
        };
        XColor c{};
        AllocColorRGB(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), &c, &a,
                      nullptr);
        XSetForeground(gDisplay, gGC, c.pixel);
        XFillRectangle(gDisplay, pm, gGC, x0, 0, std::max(1, x1 - x0), height);
    }
    return pm;
}

// Draws two joined segments through three points, an open corner. The foreground of the shared gGC
// stays at c afterwards.
void Line3(Window w, const XColor& c, int x1, int y1, int x2, int y2, int x3, int y3) {
    XPoint p[3] = {{static_cast<short>(x1), static_cast<short>(y1)},
                   {static_cast<short>(x2), static_cast<short>(y2)},
                   {static_cast<short>(x3), static_cast<short>(y3)}};
    XSetForeground(gDisplay, gGC, c.pixel);
    XDrawLines(gDisplay, w, gGC, p, 3, CoordModeOrigin);
}

}  // namespace

SystemDialog::SystemDialog(const Rect& r) : Dialog(r) {
    // -1 marks a key without an accelerator, which OnKey returns as no result.
    std::fill(keyResult, keyResult + 256, -1);
    if (TitlebarActiveImage && *TitlebarActiveImage) {
        if (gDecorTheme) {
            // The destructor releases titleImage, so the theme's picture is duplicated and not
            // borrowed.
            if (MzImage* themed = gDecorTheme->GetImage(8, 0)) titleImage = themed->Duplicate();
        }
        if (!titleImage) titleImage = LoadIconImage(TitlebarActiveImage, gTimer, 0, nullptr, false);
        if (!titleImage) SetOwnedText(&TitlebarActiveImage, nullptr);
    }
    // Has to come before T is read, since the geometry below is computed from it. The height stays
    // in force for later dialogs too.
    if (titleImage && titleImage->height > 0) gDialogTitleHeight = titleImage->height;
    const int T = gDialogTitleHeight;
    XSetWindowAttributes attrs{};
    attrs.background_pixel = DialogColor.pixel;
    // Keeps the server from redirecting the map and configure requests to the window manager,
    // which would otherwise treat its own dialog as a client window.
    attrs.override_redirect = True;
    attrs.event_mask = ExposureMask;
    // The frame adds 3 pixels at the left, right and bottom and T + 4 above the body, and is
    // centred on r. With T = 18 and r 300 x 100 at (200, 150) it is 306 x 125 at (197, 137).
    frame = XCreateWindow(gDisplay, gRoot, r.x - 3, r.y - T / 2 - 4, r.width + 6, T + r.height + 7,
                          0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);
    SetCompositeHints(frame, XA_NET_WM_WINDOW_TYPE_DIALOG, DialogShadow, DialogOpacity,
                      DialogFadeShow, DialogFadeHide);
    attrs.background_pixel = TitlebarActiveColor.pixel;
    titleBar = XCreateWindow(gDisplay, frame, 3, 3, std::max(1u, r.width), T, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attrs);
    if (titleImage)
        titleImage->SetBackground(titleBar);
    else if (GradTitlebar && r.width >= 2)
        InstallTitleGradient(static_cast<int>(r.width));
    // The body window already exists from the base class; from here its position is relative to
    // the frame, one pixel below the title bar.
    XReparentWindow(gDisplay, window, frame, 3, T + 4);
}

SystemDialog::~SystemDialog() {
    for (int i = 0; i < buttonCount; ++i) delete buttons[i];
    // Radios are deleted one by one only when there are no sets; otherwise just the sets are
    // deleted here. The pointer arrays are freed in both cases.
    if (setCount) {
        for (int i = 0; i < setCount; ++i) delete sets[i];
    } else {
        for (int i = 0; i < radioCount; ++i) delete radios[i];
    }
    delete[] buttons;
    delete[] sets;
    delete[] texts;
    delete[] icons;
    delete[] radios;
    {
        XErrorTrap trap;
        XUnmapWindow(gDisplay, window);
        // Destroying the frame destroys its children as well, so the body is moved out first to
        // outlive it. It is unmapped before that because reparenting a mapped window maps it
        // again, which would show it in the corner of the screen.
        XReparentWindow(gDisplay, window, gRoot, 0, 0);
        // The shared text context may still point at the title bar and must leave it while the
        // window exists.
        ForgetTextDrawable(titleBar);
        XDestroyWindow(gDisplay, frame);
    }
    ReleaseImage(&titleImage);
    // These come from strdup, hence free and not delete.
    for (char* text : ownedTexts) std::free(text);
}

void SystemDialog::InstallTitleGradient(int width) {
    Pixmap pm = MakeTitleGradient(width, gDialogTitleHeight);
    if (!pm) return;
    // The server keeps its own reference to a background pixmap, so it can be freed at once.
    // Nothing is repainted until the title bar is cleared, as DrawTitle does.
    XSetWindowBackgroundPixmap(gDisplay, titleBar, pm);
    XFreePixmap(gDisplay, pm);
}

// Counts the items by type, allocates arrays of exactly that size, then fills them in list order.
// Meant for one call per dialog: the arrays fit this list alone, while the fill positions continue
// from the member counts. Null entries are reported in the first pass and skipped in both.
void SystemDialog::CreateItems(DialogItem* const* items, int count) {
    int nButtons = 0, nSets = 0, nTexts = 0, nIcons = 0, nRadios = 0;
    for (int i = 0; i < count; ++i) {
        if (!DIALOG_ASSERT(items[i])) continue;
        switch (items[i]->type) {
            case kItemButton:
                ++nButtons;
                break;
            case kItemRadio:
                ++nRadios;
                break;
            case kItemRadioSet:
                ++nSets;
                break;
            case kItemText:
                ++nTexts;
                break;
            case kItemIcon:
                ++nIcons;
                break;
            default:
                break;
        }
    }
    if (nButtons) buttons = new StringButton*[nButtons];
    if (nSets) sets = new RadioSet*[nSets];
    if (nTexts) texts = new DialogText[nTexts];
    if (nIcons) icons = new DialogIcon[nIcons];
    if (nRadios) radios = new RadioButton*[nRadios];
    // Starts true for two or more icons and is cleared below as soon as one lies elsewhere than
    // the icon before it. Stacked icons share one place, and DrawItems shows just one of them.
    iconsStacked = nIcons > 1;
    int setStart = 0;
    for (int i = 0; i < count; ++i) {
        const DialogItem* it = items[i];
        if (!it) continue;
        switch (it->type) {
            case kItemButton: {
                Rect br{it->x, it->y, static_cast<uint32_t>(std::max(1, it->width)),
                        static_cast<uint32_t>(std::max(1, it->height))};
                auto* b = new StringButton(window, br, it->text ? it->text : "",
                                           static_cast<int>(it->font), it->id, it->focused);
                buttons[buttonCount++] = b;
                AddAccelerator(it->text, it->id);
                // The button shows the part of the dialog picture under it.
                if (gDialogImage) {
                    b->SetImage(gDialogImage, it->x, it->y);
                    b->SetPressedImage(gDialogImage, it->x, it->y - 1);
                }
                break;
            }
            case kItemRadio:
                radios[radioCount++] =
                    new RadioButton(window, it->x, it->y, it->text, static_cast<int>(it->font),
                                    it->id, it->enabled);
                break;
            case kItemRadioSet:
                // A set takes the radios listed since the previous set, so radios must precede
                // their set. For radio, radio, set, radio, set the first set gets radios 0 and 1,
                // the second gets radio 2.
                sets[setCount++] =
                    new RadioSet(radios + setStart, radioCount - setStart, it->id, it->defaultId);
                setStart = radioCount;
                break;
            case kItemText:
                // Only the pointer is kept, so the caller's string must live as long as the dialog
                // shows it. Null becomes an empty string because DrawItems calls strlen on it.
                texts[textCount++] = {it->x, it->y, it->text ? it->text : "",
                                      static_cast<int>(it->font)};
                break;
            case kItemIcon:
                if (iconCount > 0 &&
                    (icons[iconCount - 1].x != it->x || icons[iconCount - 1].y != it->y))
                    iconsStacked = false;
                // The image is borrowed: the destructor frees the array but not the pictures.
                icons[iconCount++] = {it->image, it->x, it->y};
                break;
            default:
                break;
        }
    }
}

void SystemDialog::CreateItems(const DialogItemRecord* records, int count) {
    if (!records || count <= 0) return;
    // Sized once and never grown, so the addresses collected in pointers stay valid. The items
    // themselves last only for this call.
    std::vector<DialogItem> items(static_cast<size_t>(count));
    std::vector<DialogItem*> pointers;
    for (int i = 0; i < count; ++i) {
        const DialogItemRecord& r = records[i];
        DialogItem& it = items[static_cast<size_t>(i)];
        it.type = static_cast<uint32_t>(r.kind);
        it.id = r.id;
        it.x = r.x;
        it.y = r.y;
        it.width = r.width;
        it.height = r.height;
        // The records' texts need not outlive the dialog: it keeps copies.
        if (r.text) {
            // The vector may move its pointers when it grows, but the copied characters stay put,
            // so it.text remains good until the destructor.
            ownedTexts.push_back(strdup(r.text));
            it.text = ownedTexts.back();
        }
        it.font = static_cast<uint32_t>(r.fontSlot);
        it.defaultId = r.defaultId;
        it.image = r.image;
        it.enabled = r.enabled;
        it.focused = r.defaultButton;
        pointers.push_back(&it);
    }
    CreateItems(pointers.data(), count);
}

void SystemDialog::MoveResize(const Rect& r) {
    const int T = gDialogTitleHeight;
    Dialog::MoveResize(Rect{3, T + 4, r.width, r.height});
    // Set after the base call so that it ends up as the frame's rectangle on the screen, which
    // DrawFrame, Show and Hide use.
    rect = Rect{r.x - 3, r.y - T / 2 - 4, r.width + 6, T + r.height + 7};
    XMoveResizeWindow(gDisplay, frame, rect.x, rect.y, rect.width, rect.height);
    XMoveResizeWindow(gDisplay, titleBar, 3, 3, std::max(1u, r.width), T);
    // The gradient is painted for one width and must be made anew for another.
    if (!titleImage && GradTitlebar) InstallTitleGradient(static_cast<int>(r.width));
}

const char* SystemDialog::GetText(int index) const {
    if (!DIALOG_ASSERT(index >= 0 && index < textCount)) return nullptr;
    return texts[index].text;
}

bool SystemDialog::SetText(const char* text, int index) {
    if (!DIALOG_ASSERT(index >= 0 && index < textCount)) return false;
    // Stores the pointer without copying and redraws nothing; the new text appears at the next
    // DrawItems.
    texts[index].text = text ? text : "";
    return true;
}

bool SystemDialog::MoveResizeButton(int index, const Rect& r) {
    if (!DIALOG_ASSERT(index >= 0 && index < buttonCount)) return false;
    buttons[index]->MoveResize(r);
    if (gDialogImage) {
        // The picture offset follows the button, so that it still matches the part of the dialog
        // picture beneath.
        buttons[index]->SetImage(gDialogImage, r.x, r.y);
        buttons[index]->SetPressedImage(gDialogImage, r.x, r.y - 1);
    }
    return true;
}

int SystemDialog::GetSelected(int setId) const {
    for (int i = 0; i < setCount; ++i)
        if (sets[i]->id == setId) return sets[i]->GetSelectedId();
    return -1;
}

int SystemDialog::MoveSelection(int setId, bool forward) {
    for (int i = 0; i < setCount; ++i) {
        if (sets[i]->id != setId) continue;
        const int v = sets[i]->MoveSelection(forward);
        // The visible icon of a stack depends on the selected radio, so it has to be redrawn with
        // the selection.
        if (iconsStacked) DrawItems();
        return v;
    }
    return -1;
}

int SystemDialog::FocusNextButton(bool) {
    for (int i = 0; i < buttonCount; ++i) {
        if (!buttons[i]->IsFocused()) continue;
        // Clearing comes before setting because with a single button both calls reach the same
        // one, which must end up focused.
        buttons[i]->SetFocus(false, true);
        // Wraps at the end: with 3 buttons, index 2 leads to (2 + 1) % 3 = 0.
        StringButton* next = buttons[(i + 1) % buttonCount];
        next->SetFocus(true, true);
        return next->result;
    }
    return -1;
}

int SystemDialog::GetFocusedResult() const {
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[i]->IsFocused()) return buttons[i]->result;
    return -1;
}

// Registers the character after the first \& mark as a key for id: "E\&xit" sets the entry for X.
// A mark at the very end is ignored, and a later button with the same letter replaces the earlier
// one.
void SystemDialog::AddAccelerator(const char* text, int id) {
    if (!text) return;
    const char* mark = std::strstr(text, "\\&");
    if (!mark || !mark[2]) return;
    unsigned char c = static_cast<unsigned char>(mark[2]);
    // OnKey folds letters the same way, so either case of the key works; both places must agree.
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    keyResult[c] = id;
}

void SystemDialog::DrawFrame() {
    const int W = static_cast<int>(rect.width), H = static_cast<int>(rect.height);
    const XColor& gray = gPresetColors[kColorGray];
    const XColor& dark = gPresetColors[kColorDarkGray];
    XErrorTrap trap;
    // Two nested bevels, light at the top and left, dark at the bottom and right. The light lines
    // stop one pixel short of the dark ones, so the far corners stay dark.
    Line3(frame, gray, W - 2, 0, 0, 0, 0, H - 2);
    Line3(frame, dark, W - 1, 0, W - 1, H - 1, 0, H - 1);
    Line3(frame, gWhiteColor, W - 3, 1, 1, 1, 1, H - 3);
    Line3(frame, dark, W - 2, 1, W - 2, H - 2, 1, H - 2);
}

void SystemDialog::DrawTitle() {
    XErrorTrap trap;
    // Repaints the gradient or picture background and wipes the old title, which new text would
    // otherwise be drawn over.
    XClearWindow(gDisplay, titleBar);
    if (!title) return;
    const int len = static_cast<int>(std::strlen(title));
    XRectangle ext{};
    GetTextExtents(FONT_TITLE, title, len, &ext);
    // ext.y is the top of the text relative to its baseline, normally negative. With a bar of 18,
    // text height 12 and ext.y -9, the baseline is 3 + 9 = 12.
    const int baseline = (gDialogTitleHeight - ext.height) / 2 - ext.y;
    DrawString(titleBar, FONT_TITLE, titleImage ? &TitleStringActiveColor : &gWhiteColor, gGC, 4,
               baseline, title, len);
}

void SystemDialog::DrawItems() {
    XErrorTrap trap;
    for (int i = 0; i < textCount; ++i) {
        const int len = static_cast<int>(std::strlen(texts[i].text));
        XRectangle ext{};
        GetTextExtents(texts[i].font, texts[i].text, len, &ext);
        // An item's y is the top of its text, while DrawString wants the baseline; subtracting the
        // negative ext.y converts it.
        DrawString(window, texts[i].font, &DialogStringColor, gGC, texts[i].x, texts[i].y - ext.y,
                   texts[i].text, len);
    }
    if (!iconsStacked) {
        for (int i = 0; i < iconCount; ++i)
            if (icons[i].image) icons[i].image->Display(window, {icons[i].x, icons[i].y});
        return;
    }
    // The position of the first selected radio picks the icon; with none selected it is the first
    // icon.
    int index = 0;
    for (int i = 0; i < radioCount; ++i)
        if (radios[i]->state & kRadioSelected) {
            index = i;
            break;
        }
    // Surplus radios share the last icon: radio 3 with 2 icons gives min(3, 1) = 1. The index
    // cannot go negative, since a stack has at least two icons.
    index = std::min(index, iconCount - 1);
    const DialogIcon& icon = icons[index];
    if (!icon.image) return;
    // Removes the icon shown before, which would remain visible through transparent parts of the
    // new one.
    XClearArea(gDisplay, window, icon.x, icon.y, icon.image->width, icon.image->height, False);
    icon.image->Display(window, {icon.x, icon.y});
}

void SystemDialog::Show() {
    // Refused while locked: the modal loop then answers as Escape does.
    if (IsScreenLocked()) return;
    // Before the frame is mapped, so that the dialog itself is not darkened or captured with the
    // screen.
    dimmed = DimScreen(gRoot, static_cast<int16_t>(OnScreenEffectExit), nullptr);
    if (DialogMapStyle != 0 && DialogMapSpeed >= 1) {
        // Mapped at 1 x 1 so that the full frame does not flash up before the effect; the real
        // rectangle is passed to the effect separately.
        XResizeWindow(gDisplay, frame, 1, 1);
        XMapRaised(gDisplay, frame);
        XRectangle r{static_cast<short>(rect.x), static_cast<short>(rect.y),
                     static_cast<unsigned short>(rect.width),
                     static_cast<unsigned short>(rect.height)};
        PlayWindowMapEffect(frame, r, true, DialogMapStyle, DialogMapSpeed);
    } else {
        XMapRaised(gDisplay, frame);
    }
    XMapWindow(gDisplay, titleBar);
    Dialog::Show();
    for (int i = 0; i < buttonCount; ++i) buttons[i]->Map();
    for (int i = 0; i < setCount; ++i) sets[i]->Map();
    if (!setCount)
        for (int i = 0; i < radioCount; ++i) radios[i]->Map();
}

void SystemDialog::Hide() {
    XRectangle r{static_cast<short>(rect.x), static_cast<short>(rect.y),
                 static_cast<unsigned short>(rect.width), static_cast<unsigned short>(rect.height)};
    // Played while the frame is still mapped.
    PlayWindowMapEffect(frame, r, false, DialogMapStyle, DialogMapSpeed);
    Dialog::Hide();
    XUnmapWindow(gDisplay, frame);
    // The frame keeps its place for the next showing.
    XMoveResizeWindow(gDisplay, frame, rect.x, rect.y, rect.width, rect.height);
    // After the frame is gone, and before the icons are redrawn, so that they do not pick up the
    // dimmed picture.
    UndimScreen();
    dimmed = false;
    // The icons take their background from the desktop again.
    gDesktop.RedrawIcons();
}

StringButton* SystemDialog::DialogButtonOf(Window w) const {
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[i]->window == w) return buttons[i];
    return nullptr;
}

bool SystemDialog::OwnsWindow(Window w) const {
    if (w == window || w == frame || w == titleBar) return true;
    for (int i = 0; i < buttonCount; ++i)
        if (buttons[i]->window == w) return true;
    for (int i = 0; i < radioCount; ++i)
        if (radios[i]->window == w) return true;
    return false;
}

// Routes by window to the matching drawing method. OnButtonPress also calls it directly with the
// body window to refresh a stack of icons.
bool SystemDialog::OnExpose(Window w) {
    if (StringButton* b = DialogButtonOf(w)) {
        b->Draw();
        return true;
    }
    if (RadioButton* rb = FindRadioButton(w)) {
        rb->Draw(true);
        return true;
    }
    if (w == frame) {
        DrawFrame();
        return true;
    }
    if (w == titleBar) {
        DrawTitle();
        return true;
    }
    if (w == window) {
        DrawItems();
        return true;
    }
    return Dialog::OnExpose(w);
}

int SystemDialog::OnButtonPress(XButtonEvent* ev) {
    resultByClick = false;
    if (StringButton* b = DialogButtonOf(ev->window)) {
        // Cleared before the press so that only a click completed in OnPress counts; a press that
        // does not become a click gives -1 and no result.
        b->clicked = false;
        b->OnPress(ev);
        if (!b->clicked) return -1;
        b->clicked = false;
        resultByClick = true;
        return b->result;
    }
    if (RadioButton* rb = FindRadioButton(ev->window)) {
        rb->OnPress(ev);
        // The press may have changed the selection, and with it the icon to show.
        if (iconsStacked) OnExpose(window);
        return -1;
    }
    // Releases a pointer frozen by a synchronous grab and lets the press be processed again as if
    // ungrabbed; it has no effect when this client has not frozen the pointer.
    XAllowEvents(gDisplay, ReplayPointer, CurrentTime);
    return -1;
}

// Return and space give 0 and Escape gives 1 before the table is consulted, so accelerators cannot
// override them. The focused button plays no part here; its result comes from GetFocusedResult.
int SystemDialog::OnKey(unsigned char c) {
    resultByClick = false;
    if (c == 13 || c == 32) return 0;
    if (c == 27) return 1;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    // An unsigned char cannot exceed the 256 entries, so no range check is needed.
    return keyResult[c];
}
