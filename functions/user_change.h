// Pieces of the change of user that do not need a display.
#pragma once
#include <string>
#include <vector>

// Remote login is allowed unless the display manager's configuration is
// missing or one of its lines says "LoginMode" ... "=" ... "LocalOnly".
bool RemoteLoginAllowedBy(const char* configPath);

// The first free nested display number from 100 + own + *counter on, moving
// the counter along; -1 (and the counter back to 0) when it passed 98.
int FreeNestedDisplay(int ownDisplay, int* counter);

// The nested X server's argument vector, one element per word.
std::vector<std::string> NestedServerArguments(bool xephyr, bool localLogin,
                                               const std::string& address, int width, int height,
                                               int display, int ownDisplay, const char* extraArgs);
