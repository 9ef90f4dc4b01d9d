#include "config/rc_include_path.h"

#include "platform/zorcore/paths.h"

char* RcExpandPath(const char* name) { return ExtractPathName(name); }

void RcReleasePath(char* path) { delete[] path; }
