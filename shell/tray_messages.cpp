// The system-tray protocol's client messages: dock requests to the tray
// (or the root) and the balloon opcodes of docked icons.
#include "shell/tray_messages.h"

#include <cstring>

#include "core/busy_state.h"
#include "core/globals.h"
#include "core/log.h"
#include "shell/indicator.h"
#include "shell/taskbar.h"
#include "wm/atoms.h"
#include "wm/client_messages.h"
#include "wm/window_query.h"

namespace {

// Values of the second data word. The first three are the system tray protocol's own; 123 lies
// outside it.
constexpr long kRequestDock = 0, kBeginMessage = 1, kCancelMessage = 2, kShowMessage = 123;

}  // namespace

// Dock requests are settled first, as they are addressed to the tray or the root and name the icon
// in their data. In the other messages the window is the icon itself, and one that is not docked
// is ignored.
void HandleTrayClientMessage(const XClientMessageEvent* ev) {
    if (!ev) return;
    const long* d = ev->data.l;
    const bool toTray =
        (gTaskbar && gTaskbar->tray && ev->window == gTaskbar->tray) || ev->window == gRoot;
    if (toTray && ev->message_type == XA_NET_SYSTEM_TRAY_OPCODE && ev->format == 32 &&
        d[1] == kRequestDock) {
        // Xlib widens the 32-bit values to long with their sign, so the upper half is cut off to
        // get the window's number back.
        const Window icon = static_cast<Window>(static_cast<unsigned long>(d[2]) & 0xffffffffUL);
        // A repeated request for a docked icon changes nothing.
        if (FindIndicatorByWindow(icon, false)) return;
        if (!MayDockTrayWindow(icon)) {
            LogMessage("tray: dock request for window 0x%lx refused", icon);
            return;
        }
        int pid = 0;
        GetWindowPid(icon, &pid);
        CheckBusyPid(pid);
        DockNewTrayWindow(icon, pid);
        return;
    }
    Indicator* indicator = FindIndicatorByWindow(ev->window, false);
    if (!indicator) return;
    if (ev->message_type == XA_NET_SYSTEM_TRAY_OPCODE && ev->format == 32) {
        switch (d[1]) {
            case kBeginMessage: {
                // The wire carries 32-bit values: a negative length or
                // timeout announces nothing.
                const long length = d[3] < 0 ? 0 : d[3];
                // In order: timeout, length in bytes and message number. The text itself follows
                // in separate messages of up to 20 bytes each.
                indicator->BeginMessage(d[2], static_cast<uint64_t>(length), d[4]);
                break;
            }
            case kCancelMessage:
                indicator->CancelMessage();
                break;
            case kShowMessage:
                // Values below 1 all become -1, while 5 stays 5.
                indicator->ShowMessage(d[2] >= 1 ? static_cast<int32_t>(d[2]) : -1);
                break;
            default:
                LogMessage("Unknown client message tray opcode %d", static_cast<int>(d[1]));
                break;
        }
        return;
    }
    if (ev->message_type == XA_NET_SYSTEM_TRAY_MESSAGE_DATA && ev->format == 8) {
        // One byte more than the message carries, so that a full piece of 20 bytes still ends in a
        // zero.
        char chunk[21] = {};
        std::memcpy(chunk, ev->data.b, 20);
        indicator->AppendMessageData(chunk);
        return;
    }
    LogMessage("Unknown client message type");
}
