/*
 * Reads a size-limited regular file into memory, then parses it with repeated keys and multi-line
 * values switched off beforehand.
 */
#include "config/ini_file.h"

#include <string>

#include "core/regular_file.h"

bool LoadIniFile(CSimpleIniA* ini, const char* path) {
    if (!ini || !path || !*path) return false;
    std::string data;
    if (!ReadRegularFile(path, kMaxSettingsFileBytes, &data, "settings file")) return false;
    ini->SetMultiKey(false);
    ini->SetMultiLine(false);
    return ini->LoadData(data.data(), data.size()) >= 0;
}
