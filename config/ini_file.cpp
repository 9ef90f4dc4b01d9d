#include "config/ini_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

bool LoadIniFile(CSimpleIniA* ini, const char* path) {
    constexpr off_t kMaxSize = 4 << 20;
    if (!ini || !path || !*path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSize) {
        std::fclose(f);
        return false;
    }
    std::string data;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        data.append(buffer, n);
        if (data.size() > static_cast<size_t>(kMaxSize)) break;
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError || data.size() > static_cast<size_t>(kMaxSize)) return false;
    ini->SetMultiKey(false);
    ini->SetMultiLine(false);
    return ini->LoadData(data.data(), data.size()) >= 0;
}
