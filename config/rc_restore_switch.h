// Whether a parse error leaves the damaged file to be restored (the
// default) or restarts at once without configuration ("noparse").
#pragma once

extern bool gRestoreRcOnError;
