// Start-up notification of the programs the window manager launches.
#pragma once
#include <sys/types.h>

#include <ctime>

// New text "<host>-<pid>" (host empty when null), blanks and tabs made '_';
// free it with free().
char* MakeStartupId(const char* hostName, pid_t pid, time_t when);

// Broadcasts the "new:" message of a launch with the identifier on the root.
void AnnounceLaunch(const char* startupId);
// Broadcasts one start-up message on the root window; set by the module of
// the start-up messages. Null: nothing is announced.
using StartupInfoSender = void (*)(const char* text);
extern StartupInfoSender gStartupInfoSender;
