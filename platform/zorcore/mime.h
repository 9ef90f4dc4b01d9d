// MIME types of files.
#pragma once
#include <sys/stat.h>

// The generic type for data nothing more is known about.
extern const char xdg_mime_type_unknown[];
// MIME type by the file name's extension; xdg_mime_type_unknown when none.
const char* xdg_mime_get_mime_type_from_file_name(const char* name);
// MIME type by the file itself (folders, links, empty files, ELF, scripts,
// a few magic numbers, text); given: the file's status when already read,
// or null.
const char* xdg_mime_get_mime_type_for_file(const char* path, struct stat* given);
