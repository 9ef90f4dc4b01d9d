// A window's task button: its icon and title on the taskbar, pressed while
// the window has the focus; a click activates or minimises the window.
#pragma once
#include <X11/Xlib.h>

#include "core/geometry.h"
#include "core/list.h"
#include "core/rect.h"
#include "shell/indicator.h"
#include "widgets/button.h"
#include "widgets/text_draw.h"

class Lumo;
class MzImage;

class TaskbarButton : public Button {
public:
    TaskbarButton(Lumo* owner, const Rect& r, MzImage* icon, bool shaped);
    ~TaskbarButton() override;

    void Map() override;
    void Unmap() override;
    void Draw() override;
    void MoveResize(const Rect& r) override;
    void OnClick(int value) override;
    void OnPress(XButtonEvent* ev) override;
    void OnButton3Press(XButtonEvent* ev) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnMotion(XMotionEvent* ev, int pressX, int pressY) override;
    void RestartTooltip() override;
    virtual void DrawBackground();
    virtual void DrawTitle();
    // The window's composited thumbnail beside the bar, next to the button
    // (armed by the pointer's entering), and its hiding.
    virtual void ShowPreview();
    virtual void HidePreview();

    // Takes the window's title again (the icon name first).
    void UpdateTitle();
    // Takes the window's icon again: the large one when it fits the button.
    void UpdateIcon();
    // Cuts the title to the button's width.
    void ShortenTitle();
    void SetBlinking(bool on);
    // Whether the look changes with the button's width (beyond the title).
    bool LookFollowsWidth() const;
    void OnBlinkTimer();
    // The window beside which a reordering drag dropped this button, with
    // side -1 before or +1 after it (0: the order stays).
    Lumo* FindDropTarget(Window dropWindow, const Point& rootPoint, int* side);

    MzImage* icon = nullptr;
    char* shortTitle = nullptr;
    bool active = false;
    Lumo* owner = nullptr;
    bool blinking = false;
    char* text = nullptr;  // the full title, also the tooltip's text
    bool textFromIconName = false;
    // The width the start button was made with, which the layout keeps.
    int32_t preferredWidth = 0;
    bool laidOut = false;  // the layout has given the button its images

private:
    // The title's drawing context on the button's window.
    WindowTextDraw textDraw_;
    // Resized since the last drawing; the drawing under way answers the
    // exposure of that resize (no clearing needed).
    bool resizedSinceDraw_ = false;
    bool everMapped_ = false;

protected:
    // The window holds nothing but its background (DrawBackground need not
    // clear it).
    bool backgroundFresh_ = false;
    // Whether this button stands for the window that counts as active.
    bool IsActiveOne() const;
    // Restores, or focuses, raises and shows the window's page.
    void Activate();
    bool Hidden() const;
};

// Moves item's entry directly before (side -1) or after (+1) target's;
// false when nothing moved.
bool MoveEntryBeside(List<Lumo>& list, Lumo* item, Lumo* target, int side);

// Width left for the title of a button of width w with an icon of width
// iconWidth (0 without an icon); below 1 there is no title.
int TaskButtonTitleWidth(int w, int iconWidth);
