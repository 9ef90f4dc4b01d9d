// The session's global services, released together at exit.
#pragma once

// Unblocks the consoles, drops the session marker, and closes and deletes
// the command FIFO reader, the session-manager server, the XSETTINGS
// managers and the clipboard manager.
void ReleaseSessionResources();
