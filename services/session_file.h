// The session file's sections as the server reads and writes them.
#pragma once
#include <string>
#include <vector>

#include "config/var_ini.h"

class KSMServer;
class SessionClient;

// The key names that carry an index in a session and a legacy section.
const std::vector<std::string>& SessionIndexKeys();
const std::vector<std::string>& LegacyIndexKeys();
// The section's count: missing, empty or negative gives 0, and a count
// beyond the highest index the section's keys carry is cut to it.
int SessionCount(CSimpleIniA& ini, const char* section, const char* countKey,
                 const std::vector<std::string>& indexKeys);

void StoreSessionClient(KSMServer* s, CSimpleIniA& ini, const char* section, SessionClient* c,
                        int* counter);
void StoreLegacySessionSection(KSMServer* s, CSimpleIniA& ini, const char* section);
void RestoreLegacySessionSection(KSMServer* s, CSimpleIniA& ini, const char* section,
                                 char separator);
