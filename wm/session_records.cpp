// A managed window's record in the session client's state file, from which
// the window gets its place, size and flags back after a restart.
#include <X11/Xutil.h>

#include <cinttypes>
#include <cstdio>

#include "core/globals.h"
#include "core/x_error_trap.h"
#include "services/session_state.h"
#include "wm/lumo.h"

bool Lumo::SaveState(int32_t index, FILE* stream) {
    if (transientOwner) return true;
    if (!gDisplay || !client || !stream) return false;
    GetSMClientId();
    GetWindowRole();
    XClassHint hint{};
    {
        XErrorTrap trap(gDisplay);
        if (!XGetClassHint(gDisplay, client, &hint)) return false;
    }
    // Client text stays on its own line: a line break would start a record.
    if (smClientId) std::fprintf(stream, "%d,id=%s\n", index, StateLineValue(smClientId).c_str());
    std::fprintf(stream, "%d,wOrig=%lx\n", index, static_cast<unsigned long>(client));
    std::fprintf(stream, "%d,frame=%lx\n", index, static_cast<unsigned long>(frame));
    if (role) std::fprintf(stream, "%d,role=%s\n", index, StateLineValue(role).c_str());
    std::fprintf(stream, "%d,class=%s\n", index, StateLineValue(hint.res_class).c_str());
    std::fprintf(stream, "%d,rname=%s\n", index, StateLineValue(hint.res_name).c_str());
    std::fprintf(stream, "%d,name=%s\n", index, StateLineValue(name).c_str());
    std::fprintf(stream, "%d,pos=%d,%d\n", index, clientRect.x, clientRect.y);
    std::fprintf(stream, "%d,size=%d,%d\n", index, static_cast<int>(clientRect.width),
                 static_cast<int>(clientRect.height));
    flags &= ~static_cast<uint64_t>(WF_INIT_MAXIMIZE | WF_INIT_MINIMIZE);
    if (state & WS_MINIMIZED) flags |= WF_INIT_MINIMIZE;
    if (state & WS_MAXIMIZED) flags |= WF_INIT_MAXIMIZE;
    std::fprintf(stream, "%d,flags=%" PRIu64 "\n", index, flags);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return true;
}
