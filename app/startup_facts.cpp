// Start-up: the facts of the user, the session and the machine, gathered
// before the display is opened.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "core/command_line.h"
#include "core/env_vars.h"
#include "core/globals.h"
#include "core/log.h"
#include "zorcore.h"

// Keeps its own copy of the user name, an empty one when none is known, so gUserName can be read
// without a null test.
void GatherUserAndLocale() {
    const char* user = getUserName();
    gUserName = strdup(user ? user : "");
    const char* locale = GetSystemLocale();
    std::snprintf(gLocaleName, sizeof gLocaleName, "%s", locale ? locale : "");
    // An empty name is not passed on: setlocale would take it as a request to use the
    // environment's locale.
    if (!gLocaleName[0] || !std::setlocale(LC_ALL, gLocaleName))
        LogMessage("Can't set the locale '%s'", gLocaleName);
    // Case is ignored, but the hyphen is not, hence two searches: "de_DE.utf8" and "de_DE.UTF-8"
    // both count.
    gUtf8Locale = strcasestr(gLocaleName, "UTF-8") || strcasestr(gLocaleName, "utf8");
}

// Determines the session type first, since the configuration suffix depends on it. WatchConfigFile
// later appends that suffix to file names, so this must run before the watches start.
void GatherSessionFacts() {
    gSessionType = whatZorSession();
    const char* name = zorSessionName();
    gSessionName = strdup(name ? name : "");
    const char* suffix = zorSessionConfigSuffix(gSessionType);
    gConfigSuffix = strdup(suffix ? suffix : "");
    std::fprintf(stderr, "dar-od: zorSessName=%s, sess config suffix=%s, sessType=%d\n",
                 gSessionName, gConfigSuffix, gSessionType);
    // Real and effective ids are kept apart because they differ when a program runs with
    // set-user-ID or set-group-ID.
    gRealUid = getuid();
    gEffectiveUid = geteuid();
    gRealGid = getgid();
    gEffectiveGid = getegid();
    gIsRoot = isUserRoot();
}

// An SSH_ASKPASS already in the environment wins, even an empty one. The test is for existence
// only, not for permission to execute.
void SetAskPassProgram() {
    const char* program = "/usr/bin/dir-uri-dividid";
    if (!std::getenv("SSH_ASKPASS") && access(program, F_OK) == 0)
        SetEnvVar("SSH_ASKPASS", program, true, true);
}

// Looks in /usr/bin first, so a program there is found even when PATH leaves that folder out.
static bool HaveProgram(const char* name) {
    std::string inBin = std::string("/usr/bin/") + name;
    if (access(inBin.c_str(), F_OK) == 0) return true;
    return FindFileInPATH(name);
}

// The answers are taken once: a program installed later is noticed only when this runs again.
void CheckCompanionPrograms() {
    gHaveStartPanel = HaveProgram("vud-iradi-dezed");
    gHaveShutdownDialog = HaveProgram("vor-urezevod-ozaduz");
    gHaveXdgOpen = HaveProgram("xdg-open");
    gHaveFileManager = HaveProgram("red-ur");
    gHaveFops = HaveProgram("rid-ivod");
    gHaveProps = HaveProgram("ved-ururo");
    gHaveOpen = HaveProgram("voz-araz");
    gHaveDtEdit = HaveProgram("vir-udozuv");
    gHaveWinPropsAdmin = HaveProgram("zov-ivuze-zeduzere");
    gHaveLineEdit = HaveProgram("ded-evadidav");
}

// An empty SHELL counts as unset. The name is searched for anywhere in the path, so
// "/usr/local/bin/bash" matches too; bash reads the file named by BASH_ENV when it runs
// non-interactively.
void SetupShell() {
    const char* shell = std::getenv("SHELL");
    gShell = strdup(shell && *shell ? shell : "/bin/bash");
    if (std::strstr(gShell, "bash")) {
        const char* home = GetZorDir(ZOR_DIR_HOME);
        std::string rc = std::string(home ? home : "") + "/.bashrc";
        SetEnvVar("BASH_ENV", rc.c_str(), false, true);
    }
}

void LookupHostName() {
    gHostName[0] = gHostAddr[0] = '\0';
    if (gethostname(gHostName, sizeof gHostName) != 0) gHostName[0] = '\0';
    // A name that was cut to fit the buffer may come without its terminator, so the last byte is
    // always set.
    gHostName[sizeof gHostName - 1] = '\0';
    struct addrinfo hints {};
    // Asks for the canonical name, which comes with the first result; gHostAddr receives that
    // name, not a numeric address, and stays empty when the lookup fails.
    hints.ai_flags = AI_CANONNAME;
    hints.ai_socktype = SOCK_DGRAM;
    struct addrinfo* info = nullptr;
    if (getaddrinfo(gHostName, nullptr, &hints, &info) != 0 || !info) {
        LogMessage("getaddrinfo('%s',...) failed!", gHostName);
        return;
    }
    if (info->ai_canonname) std::snprintf(gHostAddr, sizeof gHostAddr, "%s", info->ai_canonname);
    freeaddrinfo(info);
}

// Leaves gDisplayName non-null for OpenDisplay. A name that is already set wins over DISPLAY, and
// an empty DISPLAY counts as unset.
void ChooseDisplayName() {
    if (!gDisplayName) {
        const char* env = std::getenv("DISPLAY");
        if (env && *env) {
            gDisplayName = strdup(env);
        } else {
            LogMessage("No $DISPLAY set, :0 will be used.");
            gDisplayName = strdup(":0");
        }
    }
    if (!std::strcmp(gDisplayName, ":none")) {
        LogMessage("Fake display name %s, exit", gDisplayName);
        std::exit(0);
    }
}
