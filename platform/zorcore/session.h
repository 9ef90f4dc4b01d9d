// The session, the user and the machine.
#pragma once
#include <X11/Xlib.h>

#include "core/list.h"

// Session types answered by whatZorSession.
enum ZorSessionType { ZOR_SESSION_LOCAL = 0, ZOR_SESSION_NESTED = 1, ZOR_SESSION_REMOTE = 2 };

int whatZorSession();
// Name of the session ($ZOR_SESSION_NAME, else $DESKTOP_SESSION, else "dar-od").
const char* zorSessionName();
// Security label of the session ("none" without mandatory access control;
// ZOR_MAC_LABEL names it for a labelled session).
const char* zorSessionLabel();
// Suffix of the configuration file names for a session type ("" for all).
const char* zorSessionConfigSuffix(int type);
// Session name saved by the last zorSessionSaveName ("" when none).
const char* zorSessionGetSavedName();
bool zorSessionSaveName(const char* name);

const char* getUserName();
bool isUserRoot();
// Locale of messages (LC_ALL, LC_MESSAGES, LANG), "C" when unset.
const char* GetSystemLocale();
// True when the X server is itself a client of another one (Xephyr, Xnest,
// or ZOR_NESTED_SESSION set).
bool isSessionNested(const char* displayName, Display* dpy);
// True when the display is reached over the network.
bool isSessionRemote(const char* displayName, Display* dpy);
// True on a small machine: fewer than 2 processors or under 1 GiB of memory.
bool lightPlatform();
// True when ALSA has a sound card (/proc/asound/cards lists one) or its
// "default" PCM opens for playback.
bool isAlsaActive();
// Number of user sessions on the machine (utmp); *remote, when given, tells
// whether one of them came over the network.
int numWho(bool* remote = nullptr);
// The display number of a display name (":1.0" gives 1), -1 when none.
int GetDisplayNumberByName(const char* displayName, Display* dpy);
// Appends the machine's IPv4 addresses (all: also loopback) as texts.
int GetIPAddrList(List<char>* out, bool all);

// The display manager: none is known to this platform. Each call logs once
// and fails; GetDMSessionsList appends nothing.
bool SendCommandToDM(Display* dpy, const char* line);
int GetDMSessionsList(List<char>* out);
