/*
 * Holds what one client has told the session manager, its identifier and its properties, and makes
 * new identifiers. A client with an SmsConn is answered through libSM and owns its properties; one
 * without is driven by direct calls and borrows them. Property readers go through FindProperty and
 * check the type before they touch a value. Identifiers combine a host part, the time, the process
 * id and a sequence number.
 */
#include "services/session_client.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "services/ksm_server.h"

namespace {

int gIdSequence = 0;

// True also guarantees at least one value, so callers may read vals[0] without a further check.
bool TypeIs(const SmProp* p, const char* type) {
    return p && p->type && std::strcmp(p->type, type) == 0 && p->num_vals > 0 && p->vals;
}

std::string ValueText(const SmPropValue& v) {
    if (!v.value || v.length <= 0) return std::string();
    const char* bytes = static_cast<const char*>(v.value);
    // A value ends at its length or at an embedded NUL, whichever is first.
    size_t n = strnlen(bytes, static_cast<size_t>(v.length));
    return std::string(bytes, n);
}

}  // namespace

// Without a connection the properties belong to whoever passed them in, so only a connected client
// frees its own.
SessionClient::SessionClient(SmsConn c) : conn(c), ownsProperties(c != nullptr) {}

SessionClient::~SessionClient() {
    while (ListNode<SmProp>* n = properties.head) {
        SmProp* p = n->item;
        properties.Unlink(n);
        if (ownsProperties && p) SmFreeProperty(p);
    }
    free(clientId);
}

void SessionClient::ResetState() {
    saveYourselfDone = pendingInteraction = waitForPhase2 = wasPhase2 = false;
}

// Takes ownership of previousId, which must come from malloc: it is freed here when empty, else
// kept as clientId until the destructor.
void SessionClient::Register(char* previousId) {
    // libSM hands an empty text for "no previous identifier".
    if (previousId && !*previousId) {
        free(previousId);
        previousId = nullptr;
    }
    if (previousId) {
        clientId = previousId;
    } else {
        clientId = GenerateClientId();
    }
    // A client without a connection ends here; the Session constructor calls ClientRegistered for
    // it.
    if (!conn) return;
    SmsRegisterClientReply(conn, clientId ? clientId : const_cast<char*>(""));
    SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    SmsSaveComplete(conn);
    if (gKSMServer) gKSMServer->ClientRegistered(previousId);
}

SmProp* SessionClient::FindProperty(const char* name) const {
    for (ListNode<SmProp>* n = properties.head; n; n = n->next)
        if (n->item && n->item->name && std::strcmp(n->item->name, name) == 0) return n->item;
    return nullptr;
}

void SessionClient::SetProperties(SmsConn from, int count, SmProp** props) {
    for (int i = 0; props && i < count; ++i) {
        SmProp* p = props[i];
        if (!p) continue;
        if (p->name) {
            // The old property leaves the list before the new one enters, so a name stays unique
            // in it.
            if (SmProp* old = FindProperty(p->name)) {
                properties.Remove(old);
                if (from && ownsProperties) SmFreeProperty(old);
            }
        }
        properties.InsertTail(p);
    }
    // libSM leaves the array to the receiver; the properties it pointed to stay in the list.
    if (from) free(props);
}

void SessionClient::DeleteProperties(int count, char** names) {
    for (int i = 0; names && i < count; ++i) {
        if (!names[i]) continue;
        if (SmProp* p = FindProperty(names[i])) {
            properties.Remove(p);
            if (ownsProperties) SmFreeProperty(p);
        }
    }
}

void SessionClient::GetProperties() {
    if (!conn) return;
    std::vector<SmProp*> all;
    for (ListNode<SmProp>* n = properties.head; n; n = n->next)
        if (n->item) all.push_back(n->item);
    SmsReturnProperties(conn, static_cast<int>(all.size()), all.empty() ? nullptr : all.data());
}

bool SessionClient::StringProperty(const char* name, std::string* out) const {
    SmProp* p = FindProperty(name);
    if (!TypeIs(p, SmARRAY8)) return false;
    if (out) *out = ValueText(p->vals[0]);
    return true;
}

int SessionClient::ListProperty(const char* name, std::vector<std::string>* out) const {
    SmProp* p = FindProperty(name);
    // A missing property and one of the wrong type both give 0. Texts are appended to out, which
    // is not cleared first.
    if (!TypeIs(p, SmLISTofARRAY8)) return 0;
    int n = 0;
    for (int i = 0; i < p->num_vals; ++i) {
        if (out) out->push_back(ValueText(p->vals[i]));
        ++n;
    }
    return n;
}

bool SessionClient::Program(std::string* out) const { return StringProperty(SmProgram, out); }
bool SessionClient::UserId(std::string* out) const { return StringProperty(SmUserID, out); }
int SessionClient::RestartCommand(std::vector<std::string>* out) const {
    return ListProperty(SmRestartCommand, out);
}
int SessionClient::DiscardCommand(std::vector<std::string>* out) const {
    return ListProperty(SmDiscardCommand, out);
}

int SessionClient::RestartStyleHint() const {
    SmProp* p = FindProperty(SmRestartStyleHint);
    // 0 is SmRestartIfRunning, the XSMP default, so a missing or malformed hint acts as that.
    if (!TypeIs(p, SmCARD8) || p->vals[0].length < 1 || !p->vals[0].value) return 0;
    return static_cast<unsigned char*>(p->vals[0].value)[0];
}

std::string SessionClient::ProgramText() const {
    std::string s;
    Program(&s);
    return s;
}

std::string ClientIdAddressPart(const char* hostName) {
    int sums[4] = {0, 0, 0, 0};
    // Every fourth character adds to the same sum. For "abcde" the first is 97 + 101 = 198, and
    // the result is "c6626364".
    for (size_t i = 0; hostName[i]; ++i) sums[i % 4] += static_cast<signed char>(hostName[i]);
    char text[64];
    std::snprintf(text, sizeof text, "%x%x%x%x", static_cast<unsigned>(sums[0]),
                  static_cast<unsigned>(sums[1]), static_cast<unsigned>(sums[2]),
                  static_cast<unsigned>(sums[3]));
    return text;
}

std::string FormatClientId(const std::string& address, long seconds, int pid, int seq) {
    char text[128];
    // Address "c6626364", 1700000000 seconds, pid 1234 and sequence 7 give "1c6626364",
    // "0001700000000", "0000001234" and "0007", joined without separators.
    std::snprintf(text, sizeof text, "1%s%.13ld%.10d%.4d", address.c_str(), seconds, pid,
                  seq % 10000);
    return text;
}

char* GenerateClientId() {
    static std::string address;
    // The address part is worked out once, so the identifiers of one process share it, even the
    // random fallback.
    if (address.empty()) {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0) {
            address = ClientIdAddressPart(host);
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "0%.8x", static_cast<unsigned>(rand() / 2147483));
            address = text;
        }
    }
    std::string id = FormatClientId(address, static_cast<long>(time(nullptr)),
                                    static_cast<int>(getpid()), gIdSequence);
    // The sequence tells apart identifiers made within the same second and wraps after 9999 to fit
    // its four digits.
    gIdSequence = (gIdSequence + 1) % 10000;
    return strdup(id.c_str());
}
