// XPM data of the built-in pictures (null-terminated string arrays).
#pragma once

extern const char* const kWindowIcon16[];
extern const char* const kWindowIcon32[];
extern const char* const kFolderIcon16[];
extern const char* const kFolderIcon32[];
extern const char* const kStartLogo16[];
