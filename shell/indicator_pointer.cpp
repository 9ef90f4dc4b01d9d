// The pointer on an indicator: its tooltip, a click that runs its function
// or command, and the menus of the keyboard and security-label indicators;
// and the routing of the indicator windows' events.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstring>

#include "config/variables.h"
#include "core/busy_state.h"
#include "core/event.h"
#include "core/exec_command.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/run_function.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/taskbar.h"
#include "widgets/tooltip.h"
#include "wm/atoms.h"

// Answers the pointer on an indicator and routes X events to the indicator that owns the window.
// HandleIndicatorEvent finds the indicator, by frame for crossings and by client window for the
// rest, and returns false for events it does not claim. Crossings schedule or cancel the tooltip.
// A button 1 press stores its time, and the release compares against it to decide whether to run
// the function or command; button 3 opens a menu for the two indicators that have one.
void Indicator::OnEnter() {
    if (tooltip && !tooltip->shown) tooltip->Schedule(Tooltip::kDefaultDelay);
}

void Indicator::OnLeave() {
    if (tooltip) tooltip->Cancel();
}

void Indicator::OnButtonPress(Time time) { pressTime = time; }

void Indicator::OnButtonRelease(Time time) {
    // X times wrap; the difference is taken as unsigned.
    const unsigned long held = static_cast<unsigned long>(time - pressTime) & 0xffffffffUL;
    // A button held longer than the timeout is not a click. Across the wrap, a press at 0xffffff00
    // and a release at 0x100 give 0x200, or 512 ms.
    if (held > static_cast<unsigned long>(IndicatorClickTimeout)) return;
    if (!functionNumber) return;
    lastClickTime = time;
    constexpr const char kPrefix[] = "CLICK_EXEC_PROG";
    // The command is what follows the prefix and any blanks, so "CLICK_EXEC_PROG  xterm" runs
    // xterm. sizeof counts the terminator, hence the - 1 for the 15 characters.
    if (functionNumber == ZORWM_EXEC_ICON && functionString &&
        std::strncmp(functionString, kPrefix, sizeof kPrefix - 1) == 0) {
        const char* command = functionString + sizeof kPrefix - 1;
        while (*command == ' ' || *command == '\t') ++command;
        if (!*command) return;
        const pid_t started = ExecCommand(command, nullptr, false, true);
        // Dock compares a docking window's process id with this one and ends the busy state when
        // they match.
        if (started > 0) gLastLaunchPid = started;
        return;
    }
    RunFunction(static_cast<uint32_t>(functionNumber));
}

void Indicator::OnButton3Press(int rootX, int rootY) {
    if (!gTaskbar) return;
    HideAllMenus(false, false);
    HideAllTooltips();
    Menu* menu = nullptr;
    if (this == FindKbIndicator())
        menu = gTaskbar->kbMenu;
    else if (this == FindMacLevelIndicator())
        menu = gTaskbar->securityMenu;
    // Stored even when null, so an indicator without a menu does not keep an old one; the press
    // has still closed the open menus and tooltips.
    button3Menu = menu;
    if (!menu) return;
    Point at{};
    int gravity = 0;
    menu->CalcPopupPosition(&at, Point{rootX, rootY}, &gravity);
    menu->Show(at.x, at.y, gravity);
}

bool HandleIndicatorEvent(XEvent* ev) {
    if (!UseTaskbar || !ev || (gIndicators.count == 0)) return false;
    switch (ev->type) {
        case Expose: {
            Indicator* i = FindIndicatorByWindow(ev->xexpose.window, false);
            if (!i) return false;
            // Exposures come in series and count tells how many follow, so the drawing waits for
            // the last one.
            if (ev->xexpose.count == 0 &&
                (i->HasTrueColourImage() || i == FindMacLevelIndicator() ||
                 (i->IsKeyboardIndicator() && i == FindKbIndicator())))
                i->Draw();
            return true;
        }
        case EnterNotify:
        case LeaveNotify: {
            // Dock selects crossing events on the frame, not on the client, hence the lookup by
            // frame.
            Indicator* i = FindIndicatorByFrame(ev->xcrossing.window);
            if (!i) return false;
            if (ev->type == EnterNotify)
                i->OnEnter();
            else
                i->OnLeave();
            return true;
        }
        case ButtonPress: {
            Indicator* i = FindIndicatorByWindow(ev->xbutton.window, false);
            if (!i) return false;
            // The root position is recorded for every button, including those that do nothing else
            // here.
            gEvent.pressX = ev->xbutton.x_root;
            gEvent.pressY = ev->xbutton.y_root;
            if (ev->xbutton.button == Button1)
                i->OnButtonPress(ev->xbutton.time);
            else if (ev->xbutton.button == Button3)
                i->OnButton3Press(ev->xbutton.x_root, ev->xbutton.y_root);
            return true;
        }
        case ButtonRelease: {
            Indicator* i = FindIndicatorByWindow(ev->xbutton.window, false);
            if (!i) return false;
            if (ev->xbutton.button == Button1) i->OnButtonRelease(ev->xbutton.time);
            return true;
        }
        case PropertyNotify: {
            // Other property changes are left for the caller to handle.
            if (ev->xproperty.atom != XA_NET_WM_ICON) return false;
            Indicator* i = FindIndicatorByWindow(ev->xproperty.window, false);
            if (!i) return false;
            i->LoadImage(true);
            return true;
        }
        default:
            break;
    }
    // The server assigns the shape extension's event numbers at run time, so this type cannot be a
    // case label in the switch.
    if (gHasShape && gEvent.shapeEventBase > 0 && ev->type == gEvent.shapeEventBase + ShapeNotify) {
        auto* se = reinterpret_cast<XShapeEvent*>(ev);
        if (se->kind != ShapeBounding) return false;
        Indicator* i = FindIndicatorByWindow(se->window, false);
        if (!i) return false;
        i->ApplyShape();
        return true;
    }
    return false;
}
