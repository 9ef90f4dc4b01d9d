/*
 * Gives tests the view of a pager: helpers read the root's children and properties and send client
 * messages, and EwmhTest runs a window manager with a configuration of the test's own. Start must
 * come first, since it creates the connection x that Open, Idle and Wmctrl's surroundings rely on.
 * Open then sets a window's properties before mapping it, so that they are there when it is first
 * managed.
 */
#include "harness/ewmh_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "harness/managed.h"
#include "harness/process.h"

namespace harness {

std::vector<Window> RootStack(XClient& c) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(c.dpy(), c.root(), &root, &parent, &kids, &n)) out.assign(kids, kids + n);
    if (kids) XFree(kids);
    return out;
}

// Clients are compared by their top-level window, because a managed client is no direct child of
// the root.
int StackPosition(XClient& c, Window client) {
    Window top = TopLevelOf(c, client);
    std::vector<Window> stack = RootStack(c);
    auto it = std::find(stack.begin(), stack.end(), top);
    return it == stack.end() ? -1 : static_cast<int>(it - stack.begin());
}

void SendClientMessage(XClient& c, Window to, long mask, Window w, const char* type,
                       const long (&l)[5]) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = c.atom(type);
    ev.xclient.format = 32;
    // The array always has five entries; fields a message does not use are sent as 0.
    for (int i = 0; i < 5; ++i) ev.xclient.data.l[i] = l[i];
    XSendEvent(c.dpy(), to, False, mask, &ev);
    XFlush(c.dpy());
}

void SendToRoot(XClient& c, Window w, const char* type, long l0, long l1, long l2, long l3,
                long l4) {
    SendClientMessage(c, c.root(), SubstructureRedirectMask | SubstructureNotifyMask, w, type,
                      {l0, l1, l2, l3, l4});
}

void SetAtoms(XClient& c, Window w, const char* property, const std::vector<const char*>& atoms) {
    // Format-32 property data is passed to Xlib as an array of long, even where long has 64 bits.
    std::vector<long> v;
    for (const char* a : atoms) v.push_back(static_cast<long>(c.atom(a)));
    XChangeProperty(c.dpy(), w, c.atom(property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(v.data()), static_cast<int>(v.size()));
}

std::vector<std::string> AtomNames(XClient& c, Window w, const char* property) {
    auto names = c.GetAtomNames(w, property);
    return names ? *names : std::vector<std::string>{};
}

bool HasAtom(XClient& c, Window w, const char* property, const char* atom) {
    auto v = AtomNames(c, w, property);
    return std::find(v.begin(), v.end(), atom) != v.end();
}

Window ActiveWindow(XClient& c) {
    auto v = c.GetWindows(c.root(), "_NET_ACTIVE_WINDOW");
    return v && !v->empty() ? (*v)[0] : 0;
}

void EwmhTest::TearDown() {
    // The test's own connection is closed before the base class tears down the rest.
    x.reset();
    WmTest::TearDown();
}

// A failed ASSERT leaves this function but not the test body that called it, so x can still be
// null afterwards.
void EwmhTest::Start(const std::vector<std::string>& settings,
                     const std::vector<std::string>& extraLines) {
    std::string rc = tree->system() + "/en.rar-orud";
    std::string text = ReadFile(rc);
    if (!settings.empty()) {
        text += "\n[Variables]\n";
        for (const std::string& s : settings) text += s + "\n";
    }
    for (const std::string& l : extraLines) text += l + "\n";
    // The file is complete before StartWm.
    ASSERT_TRUE(WriteFile(rc, text));
    StartWm();
    x = std::make_unique<XClient>(xvfb->display());
    ASSERT_TRUE(x->ok());
    ASSERT_TRUE(WaitForWmCheck(*x)) << wm->Log();
    // The rest of the start-up (adoption, accessories, the first focus)
    // comes after the check window: wait until the main loop answers.
    ASSERT_TRUE(WaitIdle(*x)) << wm->Log();
}

Window EwmhTest::Open(const char* name, const std::vector<const char*>& types,
                      const std::vector<const char*>& states, Window transientFor, int px, int py,
                      unsigned w, unsigned h) {
    Window win = x->CreateWindow(px, py, w, h, name, name, name);
    if (!types.empty()) SetAtoms(*x, win, "_NET_WM_WINDOW_TYPE", types);
    if (!states.empty()) SetAtoms(*x, win, "_NET_WM_STATE", states);
    if (transientFor) XSetTransientForHint(x->dpy(), win, transientFor);
    x->Map(win);
    // EXPECT records a failure and goes on, so the window is returned even when it was not managed
    // in time.
    EXPECT_TRUE(WaitManaged(*x, win)) << name << "\n" << wm->Log();
    return win;
}

void EwmhTest::Idle() { EXPECT_TRUE(WaitIdle(*x)); }

std::string EwmhTest::Wmctrl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"wmctrl"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = harness::Run(argv, tree->env(xvfb->display()));
    // Error output follows normal output, and the exit code is dropped.
    return r.out + r.err;
}

}  // namespace harness
