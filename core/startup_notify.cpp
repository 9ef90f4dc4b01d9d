/*
 * Builds launch identifiers and announces them through the gStartupInfoSender hook.
 */
#include "core/startup_notify.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/globals.h"

StartupInfoSender gStartupInfoSender = nullptr;

char* MakeStartupId(const char* hostName, pid_t pid, time_t when) {
    (void)when;
    std::string id = std::string(hostName ? hostName : "") + "-" + std::to_string(pid);
    // A blank would end the unquoted ID field of the message: host "my pc" with pid 42 gives
    // "my_pc-42".
    for (char& c : id)
        if (c == ' ' || c == '\t') c = '_';
    return strdup(id.c_str());
}

void AnnounceLaunch(const char* startupId) {
    if (!gDisplay || !startupId) return;
    char text[512];
    std::snprintf(text, sizeof text, "new: ID=%s NAME=\"dar-od\" SCREEN=%d", startupId, gScreen);
    if (gStartupInfoSender) gStartupInfoSender(text);
}
