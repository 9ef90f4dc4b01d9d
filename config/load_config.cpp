#include "config/load_config.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/app_attributes.h"
#include "config/ini_file.h"
#include "config/rc_parser.h"
#include "config/rc_scanner.h"
#include "config/theme_import.h"
#include "config/var_ini.h"
#include "config/variables.h"
#include "core/command_line.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/regular_file.h"
#include "zorcore.h"

bool gShowHidden = false;

namespace {

// Above the number of choices any exit dialog has.
constexpr long kMaxDefaultExitItem = 63;

const char* Suffix() { return gConfigSuffix ? gConfigSuffix : ""; }

std::string MainRcPath(const char* folder) {
    return std::string(folder ? folder : "") + "/" + gLocaleName + ".rar-orud" + Suffix();
}

// Parses the stream as `name`; the parser's result. The caller closes the
// stream; the scanner lets go of it here, keeping as its current file and
// line the place of the error (the file whose text holds it), or else where
// the parse stopped.
int ParseStream(FILE* f, const char* name) {
    RcScanFile(f, name);
    gRcErrorPlace = RcPlace{};
    int result = yyparse();
    RcPlace stopped;
    if (result != 0 && gRcErrorPlace.file[0]) {
        stopped = gRcErrorPlace;
    } else {
        std::memcpy(stopped.file, gRcCurrentFile, sizeof stopped.file);
        stopped.line = gRcLineNumber;
    }
    RcScanFile(nullptr, stopped.file);
    gRcLineNumber = stopped.line;
    return result;
}

void SetLocaleName(const char* name) {
    std::strncpy(gLocaleName, name, sizeof gLocaleName - 1);
    gLocaleName[sizeof gLocaleName - 1] = '\0';
}

// Tries the user's and then the system's main rc file of the current
// locale. `opened` tells whether one of them could be read.
bool ParseMainRcFile(bool* opened) {
    std::string user = MainRcPath(GetZorDir(ZOR_DIR_CONFIG));
    if (FILE* f = OpenRegularFile(user.c_str(), kMaxSettingsFileBytes, "settings file")) {
        *opened = true;
        bool ok = ParseStream(f, user.c_str()) == 0;
        std::fclose(f);
        if (!ok) LogMessage("failed yyparse() for %s", user.c_str());
        return ok;
    }
    std::string system = MainRcPath(GetZorDir(ZOR_DIR_SYSTEM));
    if (FILE* f = OpenRegularFile(system.c_str(), kMaxSettingsFileBytes, "settings file")) {
        *opened = true;
        bool ok = ParseStream(f, system.c_str()) == 0;
        std::fclose(f);
        return ok;
    }
    *opened = false;
    return true;
}

bool ReadMainRcWithFallbacks() {
    for (;;) {
        bool opened = false;
        bool ok = ParseMainRcFile(&opened);
        if (opened) return ok;
        const char* next = NextMainRcLocale(gLocaleName);
        if (!next) return true;  // no main file anywhere: every setting keeps its default
        SetLocaleName(next);
    }
}

void ReadFileManagerSettings() {
    char* path = FindQtConfigFile("red-ur.conf");
    if (!path) return;
    LogMessage("red-ur settings path=%s", path);
    CSimpleIniA ini;
    if (LoadIniFile(&ini, path)) {
        const char* v = ini.GetValue("regularWindow", "showHidden", "false");
        gShowHidden = v && std::strlen(v) >= 4 && std::strncmp(v + 1, "rue", 3) == 0;
    }
    delete[] path;
}

// The exit dialog's default choice that the last orderly end wrote into
// sessrc. It is taken when the rc files leave the setting at its default,
// so that a value the user wrote into the main file still wins.
void ReadSessionSettings() {
    if (DefaultExitItem != 0) return;
    const char* config = GetZorDir(ZOR_DIR_CONFIG);
    if (!config) return;
    const std::string path = std::string(config) + "/sessrc" + Suffix();
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    CSimpleIniA ini;
    if (ini.LoadFile(path.c_str()) < 0) return;
    const char* v = ini.GetValue("Variables", "DefaultExitItem", nullptr);
    if (!v) return;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (errno || end == v || *end || n < 0 || n > kMaxDefaultExitItem) {
        LogMessage("Bad DefaultExitItem '%s' in %s, 0 taken", v, path.c_str());
        return;
    }
    DefaultExitItem = static_cast<int>(n);
}

char* NewText(const std::string& s) {
    char* out = new char[s.size() + 1];
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

std::string HomeFolder() {
    const char* home = GetZorDir(ZOR_DIR_HOME);
    return home ? home : "";
}

}  // namespace

const char* NextMainRcLocale(const char* locale) {
    if (strcasestr(locale, "ru") && strcasecmp(locale, "ru_RU.UTF-8") != 0) return "ru_RU.UTF-8";
    if (std::strcmp(locale, "en") != 0) return "en";
    return nullptr;
}

bool ReadConfig(const char* file) {
    InitVariableDefaults();
    // The records of an earlier load go with their table.
    ClearAppAttributes(true);
    if (gNoParse) return true;

    BuildVarHash();
    bool ok;
    if (!file) {
        ok = ReadMainRcWithFallbacks();
    } else if (FILE* f = OpenRegularFile(file, kMaxSettingsFileBytes, "settings file")) {
        ok = ParseStream(f, file) == 0;
        std::fclose(f);
    } else {
        LogMessage("Can't open rcfile '%s'", file);
        ok = false;
    }
    DeleteVarHash();

    if (!file && ok) {
        ReadSessionSettings();
        ImportQtSettings(UseQtPalette, UseQtFont, false);
        if (UseDesktop) ReadFileManagerSettings();
    }
    return ok;
}

int ParseRcFile(const char* path) {
    // The file may just have been written by another program.
    sync();
    BuildVarHash();
    int result = -1;
    // Only a regular file is read: a folder or a device is no rc file.
    FILE* f = OpenRegularFile(path, kMaxSettingsFileBytes, "settings file");
    if (f) {
        result = ParseStream(f, path);
        std::fclose(f);
    }
    DeleteVarHash();
    return result;
}

char* FindQtConfigFile(const char* name) {
    if (!name) return nullptr;
    std::string home = HomeFolder();
    List<char> candidates;
    auto add = [&](const std::string& s) { candidates.InsertTail(NewText(s)); };

    const char* xdgHome = std::getenv("XDG_CONFIG_HOME");
    add(std::string(xdgHome && *xdgHome ? xdgHome : (home + "/.config").c_str()) + "/" + name);
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS")) {
        std::string list(dirs, strnlen(dirs, 4095));
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) add(list.substr(start, end - start) + "/" + name);
            start = end + 1;
        }
    }
    add(home + "/.config/tervona/" + name);
    add(home + "/.config/Trolltech/" + name);
    add("/etc/xdg/Trolltech.conf");
    add("/etc/skel/.config/Trolltech.conf");

    char* found = nullptr;
    for (ListNode<char>* n = candidates.head; n; n = n->next) {
        struct stat st;
        if (!found && stat(n->item, &st) == 0) found = NewText(n->item);
        delete[] n->item;
    }
    return found;
}

SignalHandler InstallSignalHandler(int signal, SignalHandler handler) {
    struct sigaction act = {}, old = {};
    act.sa_handler = handler ? handler : SIG_DFL;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    if (sigaction(signal, &act, &old) != 0) return SIG_ERR;
    return old.sa_handler;
}
