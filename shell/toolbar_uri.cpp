/*
 * Gives the file URI of a path, or an empty string for none.
 */
#include "shell/toolbar_uri.h"

#include "shell/drop_uris.h"

std::string MakeFileUri(const char* path) { return path && *path ? FileUri(path) : ""; }
