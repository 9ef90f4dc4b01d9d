/*
 * Converts command words to the single-line text kept in the session file and back, and builds the
 * argument list that starts a saved client. Joining and splitting must use the same separator and
 * escaping for the words to come back unchanged. BuildStartWords wraps a command from the inside
 * out: first the change of user, then the remote call around it.
 */
#include "services/session_words.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>

#include "core/log.h"
#include "zorcore/strings.h"

namespace {

const size_t kCommandSize = 4096;

// The login name of the real user id.
std::string LoginName() {
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

}  // namespace

bool SessionValueFits(const std::string& value) {
    return value.find('\n') == std::string::npos && value.find('\r') == std::string::npos;
}

bool JoinSessionWords(const std::vector<std::string>& words, bool escaped, std::string* out) {
    out->clear();
    List<char> list;
    bool ok = true;
    // The loop goes on after a bad word, and the list is freed in one place whatever the outcome.
    for (const std::string& w : words) {
        if (!SessionValueFits(w)) ok = false;
        list.InsertTail(ZorStrDup(w.c_str()));
    }
    char buffer[kCommandSize];
    if (ok) ok = ListToString(&list, buffer, sizeof buffer, ';', escaped);
    FreeStringList(&list);
    // On failure the output stays empty, as it was cleared at the start.
    if (ok) *out = buffer;
    return ok;
}

std::vector<std::string> SplitSessionWords(const char* text, char separator, bool escaped) {
    std::vector<std::string> words;
    List<char> list;
    ListFromString(&list, text, separator, escaped);
    for (ListNode<char>* n = list.head; n; n = n->next) words.push_back(n->item ? n->item : "");
    FreeStringList(&list);
    return words;
}

bool IsSafeMachineName(const std::string& machine) {
    // A leading '-' would be taken for an option by the remote command.
    if (machine.empty() || machine[0] == '-' || machine.size() > 255) return false;
    for (unsigned char ch : machine)
        if (!std::isalnum(ch) && ch != '.' && ch != '-' && ch != '_' && ch != ':') return false;
    return true;
}

// A single-quoted shell string cannot contain a quote, so it is closed, an escaped quote is added
// and it is opened again: it's becomes 'it'\''s'.
std::string QuoteForRemoteShell(const std::string& word) {
    std::string q = "'";
    for (char ch : word) {
        if (ch == '\'')
            q += "'\\''";
        else
            q += ch;
    }
    return q + "'";
}

bool BuildStartWords(const std::vector<std::string>& words, const std::string& machine,
                     const std::string& user, const char* remoteExecCmd, const char* remoteUserName,
                     std::vector<std::string>* out) {
    out->clear();
    std::vector<std::string> command = words;
    std::string login = LoginName();
    if (!user.empty() && user != login) {
        if (!getpwnam(user.c_str())) {
            LogMessage("Saved client '%s' of unknown user '%s' is not started",
                       words.empty() ? "" : words[0].c_str(), user.c_str());
            return false;
        }
        // For user bob, xterm becomes zor-su -u bob -c xterm.
        command.insert(command.begin(), {"zor-su", "-u", user, "-c"});
    }
    if (!machine.empty() && machine != "localhost") {
        if (!IsSafeMachineName(machine)) {
            LogMessage("Saved client '%s' is not started: bad machine name '%s'",
                       words.empty() ? "" : words[0].c_str(), machine.c_str());
            return false;
        }
        std::vector<std::string> remote =
            SplitSessionWords(remoteExecCmd && *remoteExecCmd ? remoteExecCmd : "ssh", ' ', false);
        // Repeated blanks in the setting can leave empty words, which would otherwise be passed on
        // as arguments.
        std::vector<std::string> prefix;
        for (const std::string& w : remote)
            if (!w.empty()) prefix.push_back(w);
        if (prefix.empty()) prefix.push_back("ssh");
        std::string host = machine;
        if (remoteUserName && *remoteUserName && login != remoteUserName)
            host = std::string(remoteUserName) + "@" + machine;
        prefix.push_back(host);
        // The remote side runs the words through its shell: each is quoted.
        for (const std::string& w : command) prefix.push_back(QuoteForRemoteShell(w));
        command = prefix;
    }
    *out = command;
    return true;
}
