// What a pager or EWMH client does and sees: the stacking order of the
// frames, client messages to the window manager, window types and states
// set before mapping, and the active window.
#pragma once
// GoogleTest (through darod.h) comes before the X headers, whose macros
// (None, Bool) it would trip over.
// clang-format off
#include "harness/darod.h"
// clang-format on

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/xclient.h"

namespace harness {

// The root's children, bottom first.
std::vector<Window> RootStack(XClient& c);
// Position of a client's frame in the root stack (bottom 0), -1 when absent.
int StackPosition(XClient& c, Window client);
// A client message to the root (substructure redirect and notify), as pagers
// send them.
void SendToRoot(XClient& c, Window w, const char* type, long l0 = 0, long l1 = 0, long l2 = 0,
                long l3 = 0, long l4 = 0);
// A format-32 client message about w sent to the window `to` with the mask.
void SendClientMessage(XClient& c, Window to, long mask, Window w, const char* type,
                       const long (&l)[5]);
void SetAtoms(XClient& c, Window w, const char* property, const std::vector<const char*>& atoms);
// The atom names of a property, in order; empty when absent.
std::vector<std::string> AtomNames(XClient& c, Window w, const char* property);
bool HasAtom(XClient& c, Window w, const char* property, const char* atom);
Window ActiveWindow(XClient& c);

// Fixture: dar-od with rc settings appended to the shipped main rc file and
// one connection for the test's windows.
class EwmhTest : public WmTest {
protected:
    void TearDown() override;
    // Starts dar-od; each setting goes into [Variables], each extra line is
    // appended to the file as it stands (such as a [ShortCutKeys] section).
    void Start(const std::vector<std::string>& settings = {},
               const std::vector<std::string>& extraLines = {});
    // A test window (types, states and WM_TRANSIENT_FOR set before mapping),
    // mapped and waited for until it is managed.
    Window Open(const char* name, const std::vector<const char*>& types = {},
                const std::vector<const char*>& states = {}, Window transientFor = 0, int x = 50,
                int y = 50, unsigned w = 200, unsigned h = 150);
    // Waits until dar-od has handled every request sent so far.
    void Idle();
    std::string Wmctrl(const std::vector<std::string>& args);
    std::unique_ptr<XClient> x;
};

}  // namespace harness
