/*
 * Switches the monitor's power through the DPMS extension or a configured command, then runs a
 * second command that reacts to the change. DpmsOff and DpmsOn switch first and call the matching
 * callback runner afterwards; the lock timer goes through the same DpmsOff. The shared gDpmsOff
 * keeps a callback from running twice in a row. BuildDpmsCallbacks has to run beforehand, since
 * until then both callback commands are null and nothing is launched for them.
 */
#include "services/dpms.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/variables.h"
#include "core/callback.h"
#include "core/exec_command.h"
#include "core/globals.h"
#include "core/timer.h"
#include "core/x_error_trap.h"
#include "zorcore/display.h"

bool gDpmsOff = false;
char* gDpmsInCommand = nullptr;
char* gDpmsOutCommand = nullptr;
int gTouchDeviceCount = 0;

namespace {

bool IsSet(const char* s) { return s && *s; }

void Launch(const char* command) {
    if (IsSet(command)) ExecCommand(command, nullptr, true, false);
}

// Without the extension the request fails in the error trap, harmlessly.
void ForceLevel(CARD16 level) {
    if (!gDisplay) return;
    int event = 0, error = 0;
    if (!DPMSQueryExtension(gDisplay, &event, &error)) return;
    XErrorTrap trap(gDisplay);
    // The server refuses a forced level while DPMS is disabled, so enabling comes first.
    DPMSEnable(gDisplay);
    DPMSForceLevel(gDisplay, level);
    XFlush(gDisplay);
}

char* CopyOrNull(const std::string& s) { return s.empty() ? nullptr : strdup(s.c_str()); }

}  // namespace

void DpmsOff() {
    if (IsSet(DpmsOffCmd))
        Launch(DpmsOffCmd);
    else
        ForceLevel(DPMSModeOff);
    // Must come before the flag is set: the runner returns at once when gDpmsOff is already true.
    RunDpmsInCallback();
    gDpmsOff = true;
}

void DpmsOn() {
    if (IsSet(DpmsOnCmd))
        Launch(DpmsOnCmd);
    else
        ForceLevel(DPMSModeOn);
    RunDpmsOutCallback();
    gDpmsOff = false;
}

void DpmsToggle() {
    if (gDpmsOff)
        DpmsOn();
    else
        DpmsOff();
}

bool IsDpmsOff() { return gDpmsOff; }

void RunDpmsInCallback() {
    // This also sets the flag itself, so a direct call counts as the transition and a later
    // DpmsOff skips the command.
    if (gDpmsOff) return;
    Launch(gDpmsInCommand);
    gDpmsOff = true;
}

void RunDpmsOutCallback() {
    if (!gDpmsOff) return;
    Launch(gDpmsOutCommand);
    gDpmsOff = false;
}

void StartLockDpmsTimer() {
    if (LockerDpmsOffTimeout == 0 || !gTimer) return;
    gTimer->ResetTimeout(new GlobalCallback(DpmsOff));
    // Milliseconds, widened before the multiplication: a timeout of 5 gives 6000.
    gTimer->SetTimeout((static_cast<uint64_t>(LockerDpmsOffTimeout) + 1) * 1000,
                       new GlobalCallback(DpmsOff));
}

void StopLockDpmsTimer() {
    if (!gTimer) return;
    gTimer->ResetTimeout(new GlobalCallback(DpmsOff));
}

// With ids 9 and 12, "cmd %d" becomes "cmd 9;cmd 12;". With "%d" but no ids the result is empty,
// so no command is kept.
std::string ExpandDpmsCallback(const char* setting, const std::vector<int>& deviceIds) {
    if (!IsSet(setting)) return {};
    const char* mark = strstr(setting, "%d");
    if (!mark) return setting;
    std::string out;
    for (int id : deviceIds) {
        out.append(setting, static_cast<size_t>(mark - setting));
        out += std::to_string(id);
        out += mark + 2;
        out += ';';
    }
    return out;
}

void FreeDpmsCallbacks() {
    free(gDpmsInCommand);
    free(gDpmsOutCommand);
    gDpmsInCommand = gDpmsOutCommand = nullptr;
}

void BuildDpmsCallbacks() {
    std::vector<int> ids;
    const bool perDevice = (LockerDPMSInCallback && strstr(LockerDPMSInCallback, "%d")) ||
                           (LockerDPMSOutCallback && strstr(LockerDPMSOutCallback, "%d"));
    if (perDevice && gDisplay) {
        int found[10] = {};
        int n = findTouchAndTabletDevices(gDisplay, nullptr, 0, found, 10, 15, true);
        if (n < 0) n = 0;
        // found holds ten entries, so the count is clamped before it is used as the end of a
        // range.
        if (n > 10) n = 10;
        gTouchDeviceCount = n;
        ids.assign(found, found + n);
    }
    FreeDpmsCallbacks();
    gDpmsInCommand = CopyOrNull(ExpandDpmsCallback(LockerDPMSInCallback, ids));
    gDpmsOutCommand = CopyOrNull(ExpandDpmsCallback(LockerDPMSOutCallback, ids));
    fprintf(stderr, "inDPMSCmd='%s', outDPMSCmd='%s', dev num=%d\n",
            gDpmsInCommand ? gDpmsInCommand : "", gDpmsOutCommand ? gDpmsOutCommand : "",
            gTouchDeviceCount);
}
