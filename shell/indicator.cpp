// The indicator's life: made from a configured line or for a docked
// application, found by window, frame or name, and destroyed when its
// window or its program goes.
#include "shell/indicator.h"

#include <X11/Xlib.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/app_attributes.h"
#include "config/decor_theme.h"
#include "config/rc_shell_sections.h"
#include "config/variables.h"
#include "core/busy_state.h"
#include "core/child_reaper.h"
#include "core/exec_command.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "functions/function_table.h"
#include "shell/taskbar.h"
#include "widgets/mz_image.h"
#include "widgets/popup_hooks.h"
#include "widgets/text_draw.h"
#include "widgets/tooltip.h"
#include "wm/function_hooks.h"
#include "wm/lumo_flags.h"
#include "zorcore/messages.h"

List<Indicator> gIndicators;
// Holds the indicators made for a program that is started to dock its window. AdoptIndicatorWindow
// searches here before it looks into gIndicators.
List<Indicator> gExternalTrayItems;
int gTrayIconSize = 16;
int gIndicatorGap = 6;

namespace {

// The copies come from strdup, so they have to be released with free, not with delete; null stays
// null.
char* Copy(const char* s) { return s ? strdup(s) : nullptr; }

bool StartsWith(const char* s, const char* prefix) {
    return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// An exact, case-sensitive match with the title or with either part of the class hint is enough.
// An indicator without a name never matches.
bool NameMatches(const Indicator* i, const char* title, const XClassHint* hint) {
    if (!i->name) return false;
    if (title && std::strcmp(i->name, title) == 0) return true;
    if (!hint) return false;
    return (hint->res_name && std::strcmp(i->name, hint->res_name) == 0) ||
           (hint->res_class && std::strcmp(i->name, hint->res_class) == 0);
}

// The first match from the head wins, so of two indicators with the same name only the earlier one
// is found.
Indicator* FindIn(List<Indicator>& list, const char* title, const XClassHint* hint) {
    for (ListNode<Indicator>* n = list.head; n && n->item; n = n->next)
        if (NameMatches(n->item, title, hint)) return n->item;
    return nullptr;
}

}  // namespace

// The function string selects the kind: a click command, a named function, or else a command line
// that is run at once. The first two get a window of their own. With an empty function the object
// only gets its tooltip and enters no list, which is then left to the caller. Some paths return
// early, so tooltip and list membership are not given for every object.
Indicator::Indicator(const char* function, const char* nm, const char* tip, const char* img,
                     const char* ctx) {
    functionString = Copy(function);
    name = Copy(nm);
    tooltipText = Copy(tip);
    imageName = Copy(img);
    imageContext = Copy(ctx);
    // Places the indicator one icon size outside the screen's corner until it is laid out.
    x = y = -gTrayIconSize;
    clientDepth = gDepth;
    if (function && *function) {
        if (StartsWith(function, "CLICK_EXEC_PROG")) {
            functionNumber = ZORWM_EXEC_ICON;  // 136: the command after the prefix
        } else if (StartsWith(function, "ZORWM_")) {
            const int64_t number = FindFunctionNumber(function);
            // Returning before any list is entered is the sign by which MakeRcIndicator knows that
            // the object is to be deleted.
            if (number < 0) {
                LogMessage("Invalid function name: '%s'", function);
                return;
            }
            functionNumber = static_cast<int>(number);
        } else {
            // A program whose window is to dock here.
            gExternalTrayItems.InsertTail(this);
            const pid_t started = ExecCommand(function, nullptr, true, true);
            if (started > 0) gLastLaunchPid = started;
            // The address of the member is registered, so the object must not go away without
            // ForgetChildPid; the destructor ends with that call.
            RememberChildPid(&pid, started);
            embedded = false;
            tooltip = new Tooltip(nullptr);
            return;
        }
        // So that a window of this name or class docks into the tray.
        if (name && *name) {
            if (!gAppAttrHash) gAppAttrHash = new HashTable<AppAttributes>();
            attributes = new AppAttributes{};
            attributes->mask = WF_TRAY_INDICATOR;
            const size_t size = std::strlen(name) + 1;
            // The table entry keeps this very pointer as its key, so the array must live as long
            // as the entry. The destructor frees both together.
            attributesKey = new char[size];
            std::memcpy(attributesKey, name, size);
            gAppAttrHash->Insert(attributesKey, attributes);
        }
        // The object stays unlisted, so MakeRcIndicator deletes it, and the destructor takes the
        // attributes just entered out again.
        if (std::strcmp(function, "ZORWM_TRAY_TOGGLE") == 0) {
            // No collapsed tray size is configured here: the toggle has
            // nothing to show.
            return;
        }
        gIndicators.InsertHead(this);
        // The keyboard and security label indicators may go without an image; the others get a
        // stock icon when none is configured.
        if (!IsKeyboardIndicator() && !IsSecurityLabelIndicator() && (!imageName || !*imageName)) {
            std::free(imageName);
            std::free(imageContext);
            imageName = Copy("system-run");
            imageContext = Copy("Actions");
        }
        CreateOwnWindow();
    }
    tooltip = new Tooltip(nullptr);
}

// The window is created outside the visible area. Its name is set before it is mapped, so a search
// by title can already match when the map is handled.
void Indicator::CreateOwnWindow() {
    if (!gDisplay) return;
    const int S = gTrayIconSize;
    XSetWindowAttributes a{};
    a.background_pixel = TaskbarColor.pixel;
    client =
        XCreateWindow(gDisplay, gRoot, -S, -S, static_cast<unsigned>(S), static_cast<unsigned>(S),
                      0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
    if (name) XStoreName(gDisplay, client, name);
    XMapWindow(gDisplay, client);
}

// Undoes what the constructor and docking set up, for a listed object as well as for one already
// unlinked. The timer goes first so that it cannot call into an object being taken apart. Removing
// itself from both lists is what lets DeleteAllIndicators reach its end.
Indicator::~Indicator() {
    if (gTimer) gTimer->CancelBoundTo(this);
    gIndicators.Remove(this);
    gExternalTrayItems.Remove(this);
    // Only the record this indicator entered goes; one of the rc file under
    // the same name stays.
    if (attributes && gAppAttrHash && attributesKey) {
        // Keeps the address of the link that leads to the entry, so the first entry of a bucket is
        // removed like a later one. Value and key are compared as pointers, which is why an equal
        // name is not enough.
        HashTable<AppAttributes>::Entry** link =
            &gAppAttrHash->buckets[HashBucketOf(attributesKey, gAppAttrHash->size)];
        for (HashTable<AppAttributes>::Entry* e = *link; e; link = &e->next, e = e->next) {
            if (e->value == attributes && e->key == attributesKey) {
                *link = e->next;
                delete e;
                ReleaseImage(attributes->smallImage);
                ReleaseImage(attributes->largeImage);
                delete attributes;
                delete[] attributesKey;
                // The loop must end here, since its step would read the entry just deleted.
                break;
            }
        }
    }
    attributes = nullptr;
    attributesKey = nullptr;
    if (tooltip) {
        tooltip->Cancel();
        delete tooltip;
        tooltip = nullptr;
    }
    if (gDisplay) {
        // The client belongs to another program and may vanish at any moment. Xlib's default
        // handler would end the whole process on the resulting error.
        XErrorTrap trap;
        // The window goes back only while it is still in our frame: another
        // tray may hold it by now.
        if (embedded && client) {
            Window root = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            const bool inFrame =
                XQueryTree(gDisplay, client, &root, &parent, &kids, &n) && frame && parent == frame;
            // XQueryTree allocates the list of children, which is not needed here but has to be
            // freed.
            if (kids) XFree(kids);
            if (inFrame) {
                XSelectInput(gDisplay, client, NoEventMask);
                XUnmapWindow(gDisplay, client);
                // The client must leave before the frame is destroyed, because X destroys a
                // window's children along with it.
                XReparentWindow(gDisplay, client, formerParent ? formerParent : gRoot, 0, 0);
            } else if (!frame && functionNumber && client) {
                // Our own window that never docked.
                XDestroyWindow(gDisplay, client);
            }
        }
        if (frame) {
            ForgetTextDrawable(frame);
            XDestroyWindow(gDisplay, frame);
        }
        if (composed) XFreePixmap(gDisplay, composed);
    }
    frame = 0;
    composed = 0;
    ReleaseImage(backgroundPiece);
    ReleaseImage(image);
    std::free(name);
    std::free(functionString);
    std::free(tooltipText);
    std::free(imageName);
    std::free(imageContext);
    // Only a live child of ours, and its group only when it leads one.
    SignalRememberedChild(&pid, SIGKILL, true);
    ForgetChildPid(&pid);
}

// The function string, the number or the name "xkb" each suffice, so an indicator is also
// recognised when it was set up by name alone.
bool Indicator::IsKeyboardIndicator() const {
    return (functionString && std::strstr(functionString, "_TOGGLE_KB")) ||
           functionNumber == ZORWM_TOGGLE_KB || (name && std::strcmp(name, "xkb") == 0);
}

bool Indicator::IsSecurityLabelIndicator() const {
    return name && std::strcmp(name, "maclevel") == 0;
}

bool Indicator::HasTrueColourImage() const { return image && image->imlibImage; }

// With unlink the indicator is taken off the list but not deleted, so the caller becomes
// responsible for it.
Indicator* FindIndicatorByWindow(Window w, bool unlink) {
    if (!w) return nullptr;
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next) {
        Indicator* i = n->item;
        if (i->client != w) continue;
        if (unlink) gIndicators.Unlink(n);
        return i;
    }
    return nullptr;
}

Indicator* FindIndicatorByFrame(Window w) {
    // An undocked indicator has frame 0, so without this test a search for 0 would return one of
    // those.
    if (!w) return nullptr;
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next)
        if (n->item->frame == w) return n->item;
    return nullptr;
}

Indicator* FindIndicatorByName(const char* title, const XClassHint* hint) {
    return FindIn(gIndicators, title, hint);
}

Indicator* FindExternalTrayItem(const char* title, const XClassHint* hint) {
    return FindIn(gExternalTrayItems, title, hint);
}

Indicator* FindKbIndicator() {
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next)
        if (n->item->IsKeyboardIndicator()) return n->item;
    return nullptr;
}

Indicator* FindMacLevelIndicator() {
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next)
        if (n->item->IsSecurityLabelIndicator()) return n->item;
    return nullptr;
}

// Finds the indicator whose program has ended, deletes it and closes the gap in the tray. False
// means that the pid belongs to none of the listed indicators.
bool RemoveIndicatorByPid(pid_t pid) {
    if (pid < 1) return false;
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next) {
        Indicator* i = n->item;
        if (i->pid != pid) continue;
        // The node is gone after this, so the function returns from inside the loop and never
        // steps on from it.
        gIndicators.Unlink(n);
        // The reaper has collected it: nothing is left to signal.
        ForgetChildPid(&i->pid);
        delete i;
        if (gTaskbar) {
            gTaskbar->LayoutTray(false);
            gTaskbar->RedrawBackground(false);
        }
        return true;
    }
    return false;
}

// An indicator of the rc file lists itself in the tray (or among the
// programs whose window is to dock); one whose function is unknown stays
// unlisted and goes.
static void MakeRcIndicator(const char* name, const char* function, const char* tooltip,
                            const char* image, const char* imageContext) {
    // A constructor has no result to return, so membership in one of the two lists tells whether
    // the indicator was accepted.
    Indicator* indicator = new Indicator(function, name, tooltip, image, imageContext);
    if (!gIndicators.Contains(indicator) && !gExternalTrayItems.Contains(indicator))
        delete indicator;
}
// The constant exists for its initialiser: the comma expression stores the hook during static
// initialisation, without a call from elsewhere.
static const bool kMakesRcIndicators = (gRcIndicatorMaker = MakeRcIndicator, true);

// An indicator's program that ended leaves the tray.
const bool kIndicatorsClaimChildren = AddChildClaimer(RemoveIndicatorByPid, true);

void DetachAllIndicators() {
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next)
        n->item->DetachFromTray();
}

// Takes the tray's frame away but keeps the object and its client, so RedockAllIndicators can dock
// the same window again. Without a frame there is nothing to undo, and a second call does no harm.
void Indicator::DetachFromTray() {
    if (!gDisplay || !frame) return;
    XErrorTrap trap;
    if (client) {
        // Its unmap must not read as the icon leaving the tray.
        XSelectInput(gDisplay, client, NoEventMask);
        XUnmapWindow(gDisplay, client);
        // Moving the client to the root before the frame is destroyed keeps it alive, and the
        // negative position keeps it out of sight.
        XReparentWindow(gDisplay, client, gRoot, -gTrayIconSize, -gTrayIconSize);
    }
    ForgetTextDrawable(frame);
    XDestroyWindow(gDisplay, frame);
    frame = 0;
    if (composed) XFreePixmap(gDisplay, composed);
    composed = 0;
    composedImage = composedBackground = nullptr;
    x = y = -gTrayIconSize;
}

void RedockAllIndicators() {
    // Dock lays the tray out each time; the list stays as it is.
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item;) {
        // The successor is read first, because a failed Dock unlinks the node and deletes its
        // indicator.
        ListNode<Indicator>* next = n->next;
        Indicator* i = n->item;
        if (i->client && !i->Dock(i->client, -1)) {
            gIndicators.Unlink(n);
            delete i;
        }
        n = next;
    }
}

// Each deletion takes the item off its list through the destructor, so the head moves on until
// both lists are empty.
void DeleteAllIndicators() {
    while (gIndicators.head) delete gIndicators.head->item;
    while (gExternalTrayItems.head) delete gExternalTrayItems.head->item;
}

void CancelIndicatorTooltips() {
    for (ListNode<Indicator>* n = gIndicators.head; n && n->item; n = n->next)
        if (n->item->tooltip) n->item->tooltip->Cancel();
}

// Fills in the pattern by hand instead of passing it to snprintf as a format, so a stray
// conversion in a translation is copied as text. With user "user1" and the default texts the first
// two lines read "user: user1" and "label: None".
void FormatSecurityLabelText(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const char* none = GetZorWMMessage(48, "None");
    const char* security = gHasXVorten ? GetZorWMMessage(47, "Normal") : none;
    const char* format = GetZorWMMessage(45, "user: %s\nlabel: %s\nX security: %s");
    // The catalogue's text is ours, but only its three %s are honoured.
    std::snprintf(buffer, size, "%s", "");
    char out[1024];
    size_t o = 0;
    // The values are used in this order, so a translated pattern has to keep user, label and
    // security in sequence.
    const char* args[3] = {gUserName ? gUserName : "", none, security};
    int next = 0;
    // Stopping one short of the buffer's end leaves room for the terminator, so at most 1023
    // characters are gathered; the last snprintf then cuts them to the caller's size. A fourth %s
    // is copied unchanged.
    for (const char* p = format; *p && o + 1 < sizeof out; ++p) {
        if (p[0] == '%' && p[1] == 's' && next < 3) {
            for (const char* a = args[next++]; *a && o + 1 < sizeof out; ++a) out[o++] = *a;
            ++p;
        } else {
            out[o++] = *p;
        }
    }
    out[o] = '\0';
    std::snprintf(buffer, size, "%s", out);
}

// A height of 30 gives a gap of 6, a height of 31 gives 8.
void UpdateTraySpacing() { gIndicatorGap = TaskbarHeight < 31 ? 6 : 8; }

void InitTraySizes() {
    // Zero or a negative setting keeps the default of 16.
    if (TrayIconSize > 0) gTrayIconSize = TrayIconSize;
    UpdateTraySpacing();
}

void HideAllTooltips() { CancelIndicatorTooltips(); }

namespace {
// The window code and the widgets hide the tooltips through their hook.
[[maybe_unused]] const bool kTooltipHookSet = (gPopupHooks.hideTooltips = HideAllTooltips, true);

// Offers a new window to the waiting programs first, then to the listed indicators. True means
// that a match was found and the window was passed to Dock; false leaves it to the caller.
bool AdoptIndicatorWindow(Window w, const char* title, const XClassHint* hint, int pid) {
    Indicator* ind = FindExternalTrayItem(title, hint);
    if (!ind) ind = FindIndicatorByName(title, hint);
    if (!ind) return false;
    ind->Dock(w, pid);
    return true;
}
[[maybe_unused]] const bool kTraySpacingHookSet =
    (gDecorThemeHooks.updateTraySpacing = UpdateTraySpacing, true);
[[maybe_unused]] const bool kAdoptHookSet = (gAdoptIndicatorHook = AdoptIndicatorWindow, true);
}  // namespace
