// One XSMP client of the session-manager server: its identifier, its
// properties and the flags of the running save cycle.
#pragma once
#include <X11/SM/SMlib.h>

#include <string>
#include <vector>

#include "core/list.h"

class SessionClient {
public:
    // conn is null for the window manager's own client, which talks to the
    // server by direct calls and whose property records belong to it.
    explicit SessionClient(SmsConn conn);
    ~SessionClient();
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    void ResetState();
    // Gives the client its identifier (the previous one, else a new one),
    // answers the registration and asks it for a first local save.
    void Register(char* previousId);

    // Replaces equally named properties by the new ones, in order. With a
    // connection the replaced records are freed (they came from libSM).
    void SetProperties(SmsConn from, int count, SmProp** props);
    void DeleteProperties(int count, char** names);
    void GetProperties();

    SmProp* FindProperty(const char* name) const;
    // The accessors: a property of another type, or without values, counts
    // as absent.
    bool Program(std::string* out) const;
    int RestartCommand(std::vector<std::string>* out) const;
    int DiscardCommand(std::vector<std::string>* out) const;
    int RestartStyleHint() const;
    bool UserId(std::string* out) const;
    const char* Id() const { return clientId ? clientId : ""; }
    // Program or "" (for log lines).
    std::string ProgramText() const;

    bool saveYourselfDone = false;
    bool pendingInteraction = false;
    bool waitForPhase2 = false;
    bool wasPhase2 = false;
    List<SmProp> properties;
    char* clientId = nullptr;  // malloc'd
    SmsConn conn = nullptr;
    // The property records came from libSM and are freed here.
    bool ownsProperties = false;

private:
    int ListProperty(const char* name, std::vector<std::string>* out) const;
    bool StringProperty(const char* name, std::string* out) const;
};

// A new client identifier (malloc'd), or null when memory runs out.
char* GenerateClientId();
// The address part of client identifiers for a host name: the four sums of
// its bytes (each byte to sum i modulo 4) in hexadecimal.
std::string ClientIdAddressPart(const char* hostName);
// The identifier for the parts; seq is taken modulo 10000.
std::string FormatClientId(const std::string& address, long seconds, int pid, int seq);
