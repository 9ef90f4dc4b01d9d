// The session file: storing a completed save cycle, discarding stale
// saved states, and restoring a saved session one client after the other.
#include "services/session_file.h"

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/ini_file.h"
#include "config/var_ini.h"
#include "config/variables.h"
#include "core/atomic_file.h"
#include "core/log.h"
#include "core/spawn.h"
#include "core/timer.h"
#include "services/ksm_server.h"
#include "services/session_words.h"
#include "zorcore/strings.h"

namespace {

// Indexed keys are the plain name followed by a number that counts from 1, so the third client's
// identifier is stored as clientId3.
void Key(char* out, size_t size, const char* name, int n) {
    std::snprintf(out, size, "%s%d", name, n);
}

// Gives null for a missing key. The text belongs to ini and must be copied if it has to outlive a
// change or reload of ini.
const char* Value(CSimpleIniA& ini, const char* section, const char* name, int n) {
    char key[64];
    Key(key, sizeof key, name, n);
    return ini.GetValue(section, key, nullptr);
}

// A missing key and an empty value both give an empty string. Longer values are cut to max bytes,
// which bounds what the restore code takes from the file.
std::string ValueText(CSimpleIniA& ini, const char* section, const char* name, int n, size_t max) {
    const char* v = Value(ini, section, name, n);
    std::string s = v ? v : "";
    if (s.size() > max) s.resize(max);
    return s;
}

bool LoadIni(CSimpleIniA& ini, const std::string& path) {
    ini.Reset();
    // Only a regular file of bounded size: a folder is refused, not measured.
    return LoadIniFile(&ini, path.c_str());
}

// The whole text is built in memory before the file is touched, so a failing serialization leaves
// the stored file as it was.
bool SaveIni(CSimpleIniA& ini, const std::string& path) {
    std::string text;
    if (ini.Save(text) < 0) return false;
    if (!WriteFileAtomically(path, text, 0600)) {
        LogMessage("Can't save session file '%s'", path.c_str());
        return false;
    }
    chmod(path.c_str(), 0600);
    return true;
}

// Storing and restoring both derive the section name here, so a name cut to 99 characters is still
// found again. The section "Session: work" is paired with "LegacySession: work".
std::string LegacySection(const char* section) {
    std::string s = std::string("Legacy") + section;
    if (s.size() > 99) s.resize(99);
    return s;
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
    for (const std::string& e : list)
        if (e == s) return true;
    return false;
}

// Uses the same escaped form in which discardCommand values are stored, so the result can be
// compared with the file's text directly. When the words cannot be joined the result is empty.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    JoinSessionWords(words, true, &text);
    return text;
}

}  // namespace

const std::vector<std::string>& SessionIndexKeys() {
    static const std::vector<std::string> keys = {
        "program",          "clientId", "restartCommand", "discardCommand",
        "restartStyleHint", "userId",   "wasWm",          "clientMachine"};
    return keys;
}

const std::vector<std::string>& LegacyIndexKeys() {
    static const std::vector<std::string> keys = {"command", "clientMachine", "userId"};
    return keys;
}

// Limits the loops of the callers to entries that can exist: with count=5 but only program1 and
// clientId2 present, the highest index is 2 and so is the result. A section without indexed keys
// gives 0.
int SessionCount(CSimpleIniA& ini, const char* section, const char* countKey,
                 const std::vector<std::string>& indexKeys) {
    const char* v = ini.GetValue(section, countKey, nullptr);
    if (!v || !*v) return 0;
    char* end = nullptr;
    long count = std::strtol(v, &end, 10);
    if (count <= 0) return 0;
    // The highest index any key of the section names.
    long highest = 0;
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(section, keys);
    for (const auto& k : keys) {
        const char* name = k.pItem;
        for (const std::string& prefix : indexKeys) {
            // Case is ignored here because the ini library looks keys up without regard to case as
            // well.
            if (strncasecmp(name, prefix.c_str(), prefix.size()) != 0) continue;
            const char* digits = name + prefix.size();
            if (!*digits) continue;
            bool all = true;
            for (const char* p = digits; *p; ++p)
                if (*p < '0' || *p > '9') all = false;
            // Nine digits give at most 999999999, so the index, and with it the returned count,
            // fits an int. Keys with a longer number or with other characters after the prefix do
            // not raise the limit.
            if (!all || std::strlen(digits) > 9) continue;
            long n = std::strtol(digits, nullptr, 10);
            if (n > highest) highest = n;
        }
    }
    if (count > highest) count = highest;
    return static_cast<int>(count);
}

// Null gives an empty list. Otherwise the two kdocker names are added unless the text already
// mentions kdocker anywhere: "xterm,xclock" gives four entries, while "xterm,kdocker" stays at
// two.
std::vector<std::string> ExcludeAppsList(const char* value) {
    std::vector<std::string> list;
    if (!value) return list;
    if (*value) list = SplitSessionWords(value, ',', false);
    if (!std::strstr(value, "kdocker")) {
        list.push_back("zor-kdocker");
        list.push_back("kdocker");
    }
    return list;
}

// Works in a fixed order: discard commands of the old entries are read and run first, then the
// section is emptied, then the clients are written with new numbers. The old commands would be
// lost if the section were deleted earlier.
void KSMServer::StoreSession() {
    struct stat st;
    // A file that does not exist yet is created empty, so that the load below has something to
    // read.
    if (stat(sessionFile.c_str(), &st) != 0 && !WriteFileAtomically(sessionFile, "", 0600)) {
        LogMessage("Can't create file '%s' to save session", sessionFile.c_str());
        return;
    }
    CSimpleIniA ini(true, false, false);
    if (!LoadIni(ini, sessionFile)) {
        LogMessage("Can't open session file '%s' to read", sessionFile.c_str());
        return;
    }
    const char* section = sectionName;
    int oldCount = SessionCount(ini, section, "count", SessionIndexKeys());
    excludeList = ExcludeAppsList(ExcludeApps);
    if (!ExcludeApps) excludeList.clear();

    // Saved states that no client names any more are discarded.
    for (int n = 1; n <= oldCount; ++n) {
        // The stored text is compared with the joined discard command of the clients in both
        // lists, since both lists are written below. A command that some client still names must
        // not run, as it would remove a state that is in use.
        const char* stored = Value(ini, section, "discardCommand", n);
        std::vector<std::string> words = SplitSessionWords(stored ? stored : "", ';', true);
        if (words.empty()) continue;
        bool used = false;
        for (List<SessionClient>* list : {&clients, &leftClients}) {
            for (ListNode<SessionClient>* c = list->head; c && !used; c = c->next) {
                std::vector<std::string> discard;
                if (c->item && c->item->DiscardCommand(&discard) > 0 && Joined(discard) == stored)
                    used = true;
            }
        }
        if (!used) ExecuteCommand(words);
    }

    // A null key deletes the whole section. Clients are numbered from 1 again, so after a change
    // from five clients to three the old entries 4 and 5 would otherwise stay behind.
    ini.Delete(section, nullptr);
    if (!SaveIni(ini, sessionFile) || !LoadIni(ini, sessionFile)) {
        LogMessage("Can't open session file '%s' to read", sessionFile.c_str());
        return;
    }
    // The window manager's client is moved to the front so that it is stored before the others.
    // The loop ends right after the list is changed, because n must not be used once it is
    // unlinked.
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        if (IsWindowManager(n->item)) {
            SessionClient* wm = n->item;
            clients.Unlink(n);
            clients.InsertHead(wm);
            break;
        }
    }
    // One counter runs through both lists and grows only for clients that are really stored. If
    // the second of three clients is skipped, the others get the numbers 1 and 2 and count becomes
    // 2.
    int counter = 0;
    for (List<SessionClient>* list : {&clients, &leftClients})
        for (ListNode<SessionClient>* n = list->head; n; n = n->next)
            if (n->item) StoreSessionClient(this, ini, section, n->item, &counter);
    ini.SetLongValue(section, "count", counter);
    // Relies on excludeList, which was filled above for the current setting.
    StoreLegacySessionSection(this, ini, section);
    SaveIni(ini, sessionFile);
}

// Every reason to skip the client is checked before the counter is raised, so a skipped client
// leaves no gap in the numbering and no half-written entry.
void StoreSessionClient(KSMServer* s, CSimpleIniA& ini, const char* section, SessionClient* c,
                        int* counter) {
    std::string program;
    bool hasProgram = c->Program(&program);
    int hint = c->RestartStyleHint();
    if (hint == SmRestartNever) {
        LogMessage("Client %x(%s) has flag RestartNever (%d)",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(c)),
                   hasProgram ? program.c_str() : "null", hint);
        return;
    }
    std::vector<std::string> restart, discard;
    c->RestartCommand(&restart);
    c->DiscardCommand(&discard);
    // Either a restart command or a program name is enough to be stored. Restoring needs the
    // command, though: an entry whose restart command yields no words is passed over there.
    if (restart.empty() && (!hasProgram || program.empty())) {
        LogMessage("Client %x was not saved because has neither 'program' nor 'restartCommand'",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(c)));
        return;
    }
    // The list is checked against the full program text and against its last path part, so
    // /usr/bin/xterm is excluded by "xterm" as well as by "/usr/bin/xterm".
    if (hasProgram && !program.empty()) {
        size_t slash = program.rfind('/');
        bool excluded =
            (slash != std::string::npos && Contains(s->excludeList, program.substr(slash + 1))) ||
            Contains(s->excludeList, program);
        if (excluded) {
            LogMessage("Client '%s' is in excluded list '%s,...'", program.c_str(),
                       s->excludeList.empty() ? "" : s->excludeList[0].c_str());
            return;
        }
    }
    std::string restartText, discardText;
    if (!JoinSessionWords(restart, true, &restartText)) {
        LogMessage("Client '%s' was not saved: its restart command does not fit", program.c_str());
        return;
    }
    // Without its restart command the client could not be started again and is dropped above. A
    // discard command only serves the later cleanup, so the client is still stored when that one
    // fails.
    if (!JoinSessionWords(discard, true, &discardText)) {
        LogMessage("Client '%s': its discard command does not fit and is not saved",
                   program.c_str());
        discardText.clear();
    }
    std::string user;
    c->UserId(&user);
    // A value takes one line of the file, and a line break inside it would make the rest read as a
    // line of its own. The two commands were already checked for this while being joined.
    if (!SessionValueFits(program) || !SessionValueFits(c->Id()) || !SessionValueFits(user)) {
        LogMessage("Client '%s' was not saved: a value holds a line break", c->Id());
        return;
    }
    int n = ++*counter;
    char key[64];
    auto put = [&](const char* name, const std::string& value) {
        Key(key, sizeof key, name, n);
        ini.SetValue(section, key, value.c_str());
    };
    put("program", program);
    put("clientId", c->Id());
    put("restartCommand", restartText);
    put("discardCommand", discardText);
    put("restartStyleHint", std::to_string(hint));
    put("userId", user);
    // RestoreNextClient passes over entries marked "true", so the window manager is not started
    // from the session.
    put("wasWm", s->IsWindowManager(c) ? "true" : "false");
}

// Rewrites the legacy section from nothing. These clients have no identifier, only a command and a
// machine, and records lacking either one are left out, as are those with a protocolState of 0.
void StoreLegacySessionSection(KSMServer* s, CSimpleIniA& ini, const char* section) {
    std::string legacy = LegacySection(section);
    ini.Delete(legacy.c_str(), nullptr);
    int n = 0;
    for (const LegacyWindowRecord& r : s->legacyRecords) {
        if (r.protocolState == 0 || r.command.empty() || r.clientMachine.empty()) continue;
        if (Contains(s->excludeList, r.resName) || Contains(s->excludeList, r.resClass)) continue;
        std::string text;
        bool separatorInside = false;
        for (const std::string& w : r.command)
            if (w.find(';') != std::string::npos) separatorInside = true;
        // These commands are joined without escaping, so a ';' inside a word would act as a
        // separator on reading: the words sh, -c and "a;b" would come back as four.
        if (separatorInside) {
            LogMessage("Legacy client '%s' was not saved: a word of its command holds ';'",
                       r.command[0].c_str());
            continue;
        }
        if (!JoinSessionWords(r.command, false, &text) || !SessionValueFits(r.clientMachine)) {
            LogMessage("Legacy client '%s' was not saved: its command does not fit",
                       r.command[0].c_str());
            continue;
        }
        ++n;
        char key[64];
        Key(key, sizeof key, "command", n);
        ini.SetValue(legacy.c_str(), key, text.c_str());
        Key(key, sizeof key, "clientMachine", n);
        ini.SetValue(legacy.c_str(), key, r.clientMachine.c_str());
    }
    ini.SetLongValue(legacy.c_str(), "count", n);
}

// Runs the discard commands of current clients that the stored session does not name, so states
// that the file still refers to are kept. Without a readable file or stored entries nothing is
// run.
void KSMServer::DiscardSession() {
    CSimpleIniA ini(true, false, false);
    if (!LoadIni(ini, sessionFile)) return;
    int count = SessionCount(ini, sectionName, "count", SessionIndexKeys());
    if (count < 1) return;
    for (ListNode<SessionClient>* n = clients.head; n; n = n->next) {
        std::vector<std::string> discard;
        if (!n->item || n->item->DiscardCommand(&discard) <= 0) continue;
        std::string text = Joined(discard);
        bool named = false;
        for (int i = 1; i <= count && !named; ++i) {
            const char* v = Value(ini, sectionName, "discardCommand", i);
            if (v && text == v) named = true;
        }
        if (!named) ExecuteCommand(discard);
    }
}

// Starts only from the idle state and moves on to kKSMRestoringClients, which RestoreNextClient
// requires. A missing file or section gives a count of 0, and the call below then goes straight
// through FinishRestore back to idle.
void KSMServer::RestoreSession(const char* name) {
    if (state != kKSMIdle) return;
    state = kKSMRestoreStarting;
    std::snprintf(sectionName, sizeof sectionName, "Session: %s", name ? name : "");
    CSimpleIniA ini(true, false, false);
    int count =
        LoadIni(ini, sessionFile) ? SessionCount(ini, sectionName, "count", SessionIndexKeys()) : 0;
    restoreCount = count;
    state = kKSMRestoringClients;
    restoreIndex = 0;
    awaitedId[0] = '\0';
    RestoreNextClient();
}

// Outside the idle state the name is kept, because restoring still finds its sections through it.
void KSMServer::ResetSessionName() {
    if (state == kKSMIdle) sectionName[0] = '\0';
}

// Resumes at restoreIndex and runs until it has started a client with an identifier, then returns.
// The next call comes from ClientRegistered or from the timeout, and the state check turns away a
// timeout that fires after the restore has ended.
void KSMServer::RestoreNextClient() {
    if (state != kKSMRestoringClients) return;
    CSimpleIniA ini(true, false, false);
    LoadIni(ini, sessionFile);
    const char* section = sectionName;
    for (;;) {
        if (restoreIndex >= restoreCount) {
            restoreCount = 0;
            awaitedId[0] = '\0';
            FinishRestore();
            return;
        }
        // The index moves on before the checks, so an entry that is skipped or fails to start is
        // not tried again.
        int n = ++restoreIndex;
        std::string id = ValueText(ini, section, "clientId", n, 255);
        bool running = false;
        for (ListNode<SessionClient>* c = clients.head; c && !running; c = c->next)
            if (c->item && id == c->item->Id()) running = true;
        if (running) continue;
        const char* restart = Value(ini, section, "restartCommand", n);
        std::vector<std::string> words = SplitSessionWords(restart ? restart : "", ';', true);
        const char* hint = Value(ini, section, "restartStyleHint", n);
        if (words.empty()) continue;
        if (hint && *hint && std::atoi(hint) == SmRestartNever) continue;
        std::string program = ValueText(ini, section, "program", n, 4095);
        if (program == ownName || program == altName) continue;
        if (ValueText(ini, section, "wasWm", n, 16) == "true") continue;
        std::string machine = ValueText(ini, section, "clientMachine", n, 4095);
        std::string user = ValueText(ini, section, "userId", n, 99);
        StartApplication(words, machine, user);
        std::snprintf(awaitedId, sizeof awaitedId, "%s", id.c_str());
        // The registration of this client continues the restore. The timeout of 2000 ms does so
        // when the client never registers or could not be started. An entry without an identifier
        // cannot be awaited, so the loop goes on to the next one at once.
        if (awaitedId[0]) {
            if (gTimer)
                gTimer->SetTimeout(2000,
                                   new Callback<KSMServer>(this, &KSMServer::RestoreNextClient));
            return;
        }
    }
}

// Only the client that is being waited for moves the restore on. Registrations with another
// identifier, or with none, leave it waiting.
void KSMServer::ClientRegistered(const char* previousId) {
    if (previousId && awaitedId[0] && !std::strcmp(previousId, awaitedId)) RestoreNextClient();
}

// Legacy clients come last, after the session clients have been gone through. The separator must
// be the one that StoreLegacySessionSection joins with.
void KSMServer::FinishRestore() {
    if (state != kKSMRestoringClients) return;
    state = kKSMRestoringLegacy;
    if (sectionName[0]) {
        CSimpleIniA ini(true, false, false);
        if (LoadIni(ini, sessionFile)) RestoreLegacySessionSection(this, ini, sectionName, ';');
    }
    if (state == kKSMRestoringLegacy) state = kKSMIdle;
}

// Starts the commands one after the other without waiting, as there is no registration to wait
// for. The program's last path part is compared with ownName and altName, and a match is skipped.
void RestoreLegacySessionSection(KSMServer* s, CSimpleIniA& ini, const char* section,
                                 char separator) {
    std::string legacy = LegacySection(section);
    int count = SessionCount(ini, legacy.c_str(), "count", LegacyIndexKeys());
    for (int n = 1; n <= count; ++n) {
        const char* command = Value(ini, legacy.c_str(), "command", n);
        std::vector<std::string> words =
            SplitSessionWords(command ? command : "", separator, false);
        if (words.empty()) continue;
        std::string first = words[0];
        size_t slash = first.rfind('/');
        std::string base = slash == std::string::npos ? first : first.substr(slash + 1);
        if (base == s->ownName || base == s->altName) continue;
        std::string machine = ValueText(ini, legacy.c_str(), "clientMachine", n, 4095);
        std::string user = ValueText(ini, legacy.c_str(), "userId", n, 99);
        s->StartApplication(words, machine, user);
    }
}

// Gives -1 when the user or machine is refused or the program cannot be started, else 0.
int KSMServer::StartApplication(const std::vector<std::string>& words, const std::string& machine,
                                const std::string& user) {
    std::vector<std::string> argv;
    if (!BuildStartWords(words, machine, user, RemoteExecCmd, RemoteUserName, &argv)) return -1;
    return ExecuteCommand(argv);
}

int KSMServer::ExecuteCommand(const std::vector<std::string>& words) {
    if (words.empty()) return -1;
    // The pointers refer to the strings in words, which must stay unchanged until the spawn
    // returns. The closing null marks the end of the argument list.
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    pid_t pid = SpawnProgram(argv.data());
    if (pid < 0) LogMessage("Can't start '%s'", words[0].c_str());
    // A 0 says only that the process was started, not that the command succeeded.
    return pid < 0 ? -1 : 0;
}
