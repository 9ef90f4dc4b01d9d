// What a desktop icon does with button presses and clicks, and the texts
// that name the selected icons' files for launches, drags and the
// clipboard.
#include <X11/Xlib.h>
#include <limits.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/exec_command.h"
#include "core/function_numbers.h"
#include "core/geometry.h"
#include "core/globals.h"
#include "core/run_function.h"
#include "shell/desktop_icon.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "widgets/tooltip.h"
#include "wm/lumo.h"
#include "wm/window_query.h"
#include "zorcore/paths.h"
#include "zorcore/strings.h"

namespace {

// Prepares the press: menus and tooltips away, the focus on the icon.
void TakeFocus(Icon* icon) {
    if (gDisplay && icon->dragWindow) XUnmapWindow(gDisplay, icon->dragWindow);
    HideAllMenus(false, false);
    HideAllTooltips();
    if (icon->tooltip) icon->tooltip->Cancel();
    SetFocusWindow(icon->window, RevertToPointerRoot, CurrentTime, true);
}

}  // namespace

// A function icon runs its function directly. Other kinds go through the shared icon menu, which
// acts on its icon field, so that must be set before the call. Without a menu they do nothing.
void Icon::RunOpen() {
    if (kind == kIconFunction) {
        RunFunction(function);
        return;
    }
    if (!gIconMenu) return;
    gIconMenu->icon = this;
    gIconMenu->ExecFunction(ZORWM_EXEC_ICON, 0);
}

// Double clicks open the icon here only while OneClickRun is off; otherwise OnClick does it. Apart
// from that, the press settles the selection and records its time and place for the next
// comparison. A pressTime of 0 means there is no earlier press to compare with.
void Icon::OnButton1Press(Time time, const Point& p, unsigned int state) {
    TakeFocus(this);
    const bool shift = state & ShiftMask, control = state & ControlMask;
    if (!OneClickRun && pressTime && IsDoubleClick(pressTime, time, pressPoint, p, false)) {
        if (gSelectedIcons.count > 0 && !shift && !control) UnselectAll();
        if (gRootLumo) gRootLumo->SetFocus(true);
        // Forgetting the press keeps a quick third one from counting as another double click.
        pressTime = 0;
        RunOpen();
        return;
    }
    if (control) {
        // Control toggles this icon alone: a selected one leaves the selection and must not reach
        // Select() below, an unselected one joins the others.
        if (IsSelected()) {
            Unselect(true);
            pressTime = time;
            pressPoint = p;
            return;
        }
    } else if (IsSelected()) {
        // The whole selection stays, so a press on one of several selected icons does not reduce
        // it to that one.
        pressTime = time;
        pressPoint = p;
        return;
    } else {
        UnselectAll();
    }
    Select();
    pressTime = time;
    pressPoint = p;
}

void Icon::OnButton3Press(const Point& p) {
    TakeFocus(this);
    // A selection that already includes this icon is kept; otherwise the icon becomes the only one
    // selected.
    if (!IsSelected()) {
        UnselectAll();
        Select();
    }
    if (!gIconMenu) return;
    gIconMenu->PrepareTrashLabel(this);
    Point at;
    int gravity = 0;
    gIconMenu->CalcPopupPosition(&at, p, &gravity);
    gIconMenu->icon = this;
    gIconMenu->Show(at.x, at.y, gravity);
}

void Icon::OnClick(Time time, const Point& p, unsigned int state) {
    if (!OneClickRun || (state & ControlMask)) return;
    // The double-click test is reused to compare the click with its own press: a click too late or
    // too far from it opens nothing.
    if (pressTime && IsDoubleClick(pressTime, time, pressPoint, p, false)) RunOpen();
}

// Works byte by byte, so a multibyte character becomes several escapes: "/a b" gives "/a%20b" and
// a UTF-8 "é" gives "%C3%A9". Slashes stay as separators, and null gives an empty string.
std::string EncodeUriPath(const char* path) {
    std::string out;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(path); s && *s; ++s) {
        if (std::isalnum(*s) || std::strchr("/-_.~", *s)) {
            out += static_cast<char>(*s);
        } else {
            // Room for the percent sign, two hex digits and the terminator.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", *s);
            out += buf;
        }
    }
    return out;
}

// Returns false for an empty path or a result that does not fit, so callers skip the file instead
// of using a shortened name.
bool IconSourcePath(const char* path, char* out, size_t size) {
    if (!path || !*path || size < 2) return false;
    if (!PagerMultiDesktop || !std::strchr(path, '/')) {
        std::snprintf(out, size, "%s", path);
        return std::strlen(path) < size;
    }
    // Only the folder is resolved: a link on the desktop stays the link.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    std::string dir = slash == 0 ? "/" : p.substr(0, slash);
    std::string base = p.substr(slash + 1);
    char resolved[PATH_MAX];
    // A folder that cannot be resolved leaves the path as it was given.
    if (!realpath(dir.c_str(), resolved)) {
        std::snprintf(out, size, "%s", path);
        return std::strlen(path) < size;
    }
    // The root already ends in a slash, so none is added after it.
    std::string full = std::string(resolved) + (std::strcmp(resolved, "/") ? "/" : "") + base;
    if (full.size() >= size || full.size() > 4095) return false;
    std::memcpy(out, full.c_str(), full.size() + 1);
    return true;
}

// Appends to the list without clearing it, so the result also counts entries that were there
// before.
int GetSelectedIconUris(List<char>* out, bool withScheme) {
    if (!out) return 0;
    for (ListNode<Icon>* n = gSelectedIcons.head; n; n = n->next) {
        MenuItem* item = n->item ? n->item->GetMenuItem() : nullptr;
        if (!item || !item->desktopFile || !*item->desktopFile) continue;
        char path[4096];
        if (!IconSourcePath(item->desktopFile, path, sizeof path)) continue;
        std::string text = withScheme ? "file://" + EncodeUriPath(path) : std::string(path);
        out->InsertTail(ZorStrDup(text.c_str()));
    }
    return out->count;
}

int GetSelectedIconUriText(char** text) {
    if (!text) return 0;
    // The old text is freed here, so the caller must pass null or an array from new[], never an
    // uninitialised pointer.
    delete[] * text;
    *text = nullptr;
    std::string all;
    int count = 0;
    for (ListNode<Icon>* n = gSelectedIcons.head; n; n = n->next) {
        MenuItem* item = n->item ? n->item->GetMenuItem() : nullptr;
        if (!item || !item->desktopFile || !*item->desktopFile) continue;
        char path[4096];
        if (!IconSourcePath(item->desktopFile, path, sizeof path)) continue;
        // The break goes between entries only; the last one has none after it.
        if (!all.empty()) all += "\r\n";
        all += "file://" + EncodeUriPath(path);
        ++count;
    }
    if (all.empty()) return 0;
    *text = ZorStrDup(all.c_str());
    return count;
}
