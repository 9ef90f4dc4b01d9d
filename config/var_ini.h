// The INI reader and writer (SimpleIni, case-insensitive names, plain
// 8-bit text). The template bodies are compiled in where used, so no
// separate library is needed.
#pragma once
#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION
#endif
#ifndef SI_IMPLEMENTATION
#define SI_IMPLEMENTATION
#endif
#include <SimpleIni.h>
