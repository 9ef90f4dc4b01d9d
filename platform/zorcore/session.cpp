// The session, the user and the machine: names, locale, nesting, remote
// displays, logged-in users and addresses. No display manager is known here.
#include "zorcore/session.h"

#include <alsa/asoundlib.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utmpx.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/atomic_file.h"
#include "zorcore/dirs.h"
#include "zorcore/platform_log.h"
#include "zorcore/strings.h"
#include "zorcore/xdg_base.h"

namespace {

// Treats a variable set to nothing like one that is not set, which the fallback chains below
// depend on.
const char* EnvOrNull(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

std::string gSavedName;
// A flag of its own, because an empty gSavedName is also a valid result: no name saved.
bool gSavedNameRead = false;
std::string gUserName;

std::string SavedNameFile() {
    const char* cfg = GetZorDir(ZOR_DIR_CONFIG);
    return cfg ? std::string(cfg) + "/.sessionname" : std::string();
}

}  // namespace

int whatZorSession() {
    const char* d = std::getenv("DISPLAY");
    // Asked first, because isSessionNested answers true for any display when ZOR_NESTED_SESSION is
    // set, and a remote display would then be reported as nested.
    if (isSessionRemote(d, nullptr)) return ZOR_SESSION_REMOTE;
    if (isSessionNested(d, nullptr)) return ZOR_SESSION_NESTED;
    return ZOR_SESSION_LOCAL;
}

const char* zorSessionName() {
    if (const char* v = EnvOrNull("ZOR_SESSION_NAME")) return v;
    if (const char* v = EnvOrNull("DESKTOP_SESSION")) return v;
    return "dar-od";
}

const char* zorSessionConfigSuffix(int) { return ""; }

const char* zorSessionGetSavedName() {
    if (!gSavedNameRead) {
        // Set before the read, so a missing or unreadable file is tried once and the name stays
        // empty until zorSessionSaveName stores one.
        gSavedNameRead = true;
        gSavedName.clear();
        std::string file = SavedNameFile();
        if (FILE* f = file.empty() ? nullptr : ZorOpenRegularFile(file, 1 << 20, nullptr)) {
            char line[256];
            if (std::fgets(line, sizeof line, f)) {
                // Only the first line counts; this removes the newline that zorSessionSaveName
                // writes, and a carriage return as well.
                line[std::strcspn(line, "\r\n")] = '\0';
                gSavedName = line;
            }
            std::fclose(f);
        }
    }
    return gSavedName.c_str();
}

bool zorSessionSaveName(const char* name) {
    std::string file = SavedNameFile();
    if (file.empty() || !name) return false;
    // The cached name changes only after the write has succeeded, so a failure leaves it as it
    // was.
    if (!WriteFileAtomically(file, std::string(name) + "\n", 0600)) return false;
    gSavedName = name;
    gSavedNameRead = true;
    return true;
}

const char* getUserName() {
    // The user database goes before the environment, which anyone can set. If nothing is found the
    // name stays empty, and the next call tries again.
    if (gUserName.empty()) {
        if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
            gUserName = pw->pw_name;
        else if (const char* v = EnvOrNull("USER"))
            gUserName = v;
        else if (const char* v = EnvOrNull("LOGNAME"))
            gUserName = v;
    }
    return gUserName.c_str();
}

// Uses the effective id, whereas getUserName uses the real one; in a set-user-id program the two
// can speak of different users.
bool isUserRoot() { return geteuid() == 0; }

const char* GetSystemLocale() {
    // The usual precedence for message texts: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = EnvOrNull(name)) return v;
    return "C";
}

namespace {

// Gives "" when the process has ended or can't be read; NestedServerServes takes that as no
// answer. The kernel cuts these names to 15 bytes, which both names looked for fit into.
std::string ReadProcComm(const std::string& dir) {
    char comm[64] = "";
    if (FILE* f = std::fopen((dir + "/comm").c_str(), "r")) {
        if (!std::fgets(comm, sizeof comm, f)) comm[0] = '\0';
        std::fclose(f);
    }
    comm[std::strcspn(comm, "\n")] = '\0';
    return comm;
}

bool IsNestedServerName(const std::string& comm) { return comm == "Xephyr" || comm == "Xnest"; }

// The process's command line holds the argument `want`.
bool CommandLineHolds(const std::string& dir, const std::string& want) {
    FILE* f = std::fopen((dir + "/cmdline").c_str(), "r");
    if (!f) return false;
    bool found = false;
    std::string arg;
    int c;
    // Each argument in cmdline ends with a zero, so comparing there matches whole arguments: ":1"
    // is not found in ":10".
    while (!found && (c = std::fgetc(f)) != EOF) {
        if (c == '\0') {
            found = arg == want;
            arg.clear();
        } else {
            arg += (char)c;
        }
    }
    std::fclose(f);
    return found;
}

// The process named in the server's lock file of display n (the server
// writes its id there), 0 when there is none or it has ended.
pid_t LockFileServer(int n) {
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/.X%d-lock", n);
    // O_NOFOLLOW refuses a link put in the file's place and O_NONBLOCK keeps a FIFO from blocking
    // the open. The kind is then checked on the open descriptor, so it holds for the very file
    // that is read.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    char text[32] = "";
    ssize_t got = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? read(fd, text, sizeof text - 1) : -1;
    close(fd);
    if (got <= 0) return 0;
    text[got] = '\0';
    char* end = nullptr;
    errno = 0;
    // The id is padded with blanks on the left, which strtol skips.
    long pid = std::strtol(text, &end, 10);
    if (errno || end == text || pid <= 0 || pid > INT_MAX) return 0;
    // Signal 0 sends nothing and only tests whether the process exists. EPERM means it does but
    // belongs to another user, as with a server running as root.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM ? static_cast<pid_t>(pid) : 0;
}

// True when a process named Xephyr or Xnest serves display number n: the
// one the display's lock file names, else one whose command line holds
// ":n" (a server started without a lock file). Asked once per display: a
// display keeps its server while dar-od runs, and the search reads every
// process.
bool NestedServerServes(int n) {
    static std::map<int, bool> answers;
    if (auto it = answers.find(n); it != answers.end()) return it->second;
    // Creates the entry as false and keeps a reference to it, so each "return found = ..." below
    // stores the answer as well as giving it.
    bool& found = answers[n];
    if (pid_t server = LockFileServer(n)) {
        const std::string comm = ReadProcComm("/proc/" + std::to_string(server));
        // A readable name decides alone, also when it is an ordinary server. Only a missing lock
        // file or an unreadable name leads to the search.
        if (!comm.empty()) return found = IsNestedServerName(comm);
    }
    DIR* proc = opendir("/proc");
    if (!proc) return found = false;
    const std::string want = ":" + std::to_string(n);
    while (!found) {
        struct dirent* e = readdir(proc);
        if (!e) break;
        // Only the entries named by a number are processes.
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        // The name is tested first, so the command line is read only for the few processes that
        // could match.
        found = IsNestedServerName(ReadProcComm(dir)) && CommandLineHolds(dir, want);
    }
    closedir(proc);
    return found;
}

}  // namespace

bool isSessionNested(const char* displayName, Display* dpy) {
    if (EnvOrNull("ZOR_NESTED_SESSION")) return true;
    // Xnest names itself in the vendor string; Xephyr is found by its process.
    if (dpy) {
        const char* vendor = ServerVendor(dpy);
        if (vendor && (std::strstr(vendor, "Xephyr") || std::strstr(vendor, "Xnest"))) return true;
    }
    int n = GetDisplayNumberByName(displayName, dpy);
    // The remote test must come before the search: lock files and /proc describe this machine, and
    // a local display with the same number would give a wrong answer for another host.
    return n >= 0 && !isSessionRemote(displayName, dpy) && NestedServerServes(n);
}

bool isSessionRemote(const char* displayName, Display* dpy) {
    const char* name = displayName;
    // Only a null name is replaced here. An empty one is kept, has no colon and counts as local.
    if (!name && dpy) name = DisplayString(dpy);
    if (!name) name = std::getenv("DISPLAY");
    if (!name) return false;
    const char* colon = std::strrchr(name, ':');
    // ":0" has nothing before the colon and is local. The last colon is used, as the host part may
    // hold colons itself.
    if (!colon || colon == name) return false;
    std::string host(name, colon - name);
    // Only the local socket is local: a TCP display, even "localhost:10" of a
    // forwarded connection, goes over the network.
    return host != "unix" && host[0] != '/';
}

bool lightPlatform() {
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // Computed in double, since the product could overflow a 32-bit long.
    double mem = (double)pages * (double)pageSize;
    // The tests for values above 0 keep a failed sysconf, which gives -1, from making the machine
    // look small. Two processors and 262144 pages of 4096 bytes are exactly 1 GiB and do not count
    // as light.
    return (cpus > 0 && cpus < 2) || (pages > 0 && pageSize > 0 && mem < 1024.0 * 1024 * 1024);
}

namespace {

void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool isAlsaActive() {
    bool card = false;
    if (FILE* f = std::fopen("/proc/asound/cards", "r")) {
        char line[256];
        while (!card && std::fgets(line, sizeof line, f)) {
            const char* p = line;
            while (*p == ' ') ++p;
            // A card's entry begins with its number after some blanks; the line shown when there
            // are no cards begins with dashes, and a card's second line with text.
            card = *p >= '0' && *p <= '9';
        }
        std::fclose(f);
    }
    if (card) return true;
    // Without a card list (containers) a "default" PCM that opens counts.
    // The probe's own complaints stay off the log.
    snd_lib_error_set_handler(QuietAlsaError);
    snd_pcm_t* pcm = nullptr;
    // SND_PCM_NONBLOCK makes a device in use fail at once where the open would otherwise wait for
    // it.
    const bool opened =
        snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0;
    if (opened) snd_pcm_close(pcm);
    // Releases the configuration that ALSA caches when a PCM is opened by name.
    snd_config_update_free_global();
    // Null brings back ALSA's default handler, so later errors are reported again.
    snd_lib_error_set_handler(nullptr);
    return opened;
}

// Counts login records, not people: one user logged in on three terminals gives 3.
int numWho(bool* remote) {
    if (remote) *remote = false;
    int n = 0;
    // The read position is shared by the whole process, so it must be rewound before the walk.
    setutxent();
    while (struct utmpx* u = getutxent()) {
        if (u->ut_type != USER_PROCESS) continue;
        ++n;
        // A login on a local display has a host such as ":0", so a leading colon does not count as
        // remote.
        if (remote && u->ut_host[0] && u->ut_host[0] != ':') *remote = true;
    }
    endutxent();
    return n;
}

int GetDisplayNumberByName(const char* displayName, Display* dpy) {
    const char* name = displayName;
    if ((!name || !*name) && dpy) name = DisplayString(dpy);
    if (!name || !*name) name = std::getenv("DISPLAY");
    if (!name) return -1;
    const char* colon = std::strrchr(name, ':');
    // Requiring a digit here also rules out a minus sign, so the result is never negative except
    // for -1, meaning none.
    if (!colon || colon[1] < '0' || colon[1] > '9') return -1;
    // A number too big for a display is none, not a wrapped-around value.
    errno = 0;
    // Stops at the dot of a screen number: ":1.0" gives 1.
    long n = std::strtol(colon + 1, nullptr, 10);
    if (errno == ERANGE || n > INT_MAX) return -1;
    return static_cast<int>(n);
}

int GetIPAddrList(List<char>* out, bool all) {
    if (!out) return 0;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    int n = 0;
    for (struct ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may have no address at all, so the null test has to come before the family
        // is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (!(a->ifa_flags & IFF_UP)) continue;
        if (!all && (a->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN];
        auto* in = reinterpret_cast<struct sockaddr_in*>(a->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
        // Looks through the whole list, including what the caller had in it, so the returned count
        // covers only the addresses added now.
        if (ListFindString(out, text, false)) continue;
        out->InsertTail(ZorStrDup(text));
        ++n;
    }
    freeifaddrs(list);
    return n;
}

bool SendCommandToDM(Display*, const char* line) {
    static bool logged = false;
    // Only the first call can write to the log. The answer is false each time, so a caller must
    // treat the command as not sent.
    if (!logged) {
        logged = true;
        if (line && *line) ZorLog("no display manager to send '%s' to", line);
    }
    return false;
}

int GetDMSessionsList(List<char>*) { return 0; }

const char* zorSessionLabel() {
    const char* v = std::getenv("ZOR_MAC_LABEL");
    // A value with a slash is refused like a missing one, so the label can be used as a single
    // path component.
    if (!v || !*v || std::strchr(v, '/')) return "none";
    return v;
}
