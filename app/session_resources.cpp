/*
 * Ends the session's global services; each pointer is tested, then nulled, so services never
 * started are skipped and a second call deletes nothing twice.
 */
#include "app/session_resources.h"

#include "core/globals.h"
#include "core/session_marker.h"
#include "functions/remote_command.h"
#include "services/clipboard_manager.h"
#include "services/ksm_server.h"
#include "services/vt_block.h"
#include "services/xsettings_manager.h"

void ReleaseSessionResources() {
    BlockVT(false);
    SetSessionMarker(false);
    if (gRemoteCommand) {
        gRemoteCommand->Close();
        delete gRemoteCommand;
        gRemoteCommand = nullptr;
    }
    // Already null after a termination signal: FatalSignalHandler takes the server out of this
    // pointer and runs CleanUp itself.
    if (gKSMServer) {
        gKSMServer->CleanUp();
        delete gKSMServer;
        gKSMServer = nullptr;
    }
    if (gXSettingsManagers) {
        // gScreenCount must still equal the count the array was allocated with.
        for (int i = 0; i < gScreenCount; ++i)
            if (gXSettingsManagers[i]) XSettingsManagerDestroy(gXSettingsManagers[i]);
        delete[] gXSettingsManagers;
        gXSettingsManagers = nullptr;
    }
    if (gClipboardManager) {
        ClipboardManagerDestroy(gClipboardManager);
        gClipboardManager = nullptr;
    }
}
