// The on-screen display of the page number: XOSDisplayDesktopCmd started
// as a program with its arguments, the page's name on its standard input.
#pragma once
#include <string>
#include <vector>

struct OsdCommand {
    std::vector<std::string> argv;  // the program, then its arguments
    std::string input;              // one line for its standard input
};

// The command for page n (counted from 0): the configured line split into
// words, with "--pos=middle" and "--align=center" added for an osd_cat that
// has no placement of its own. False for a missing or empty command.
bool BuildPageOsdCommand(const char* command, int page, OsdCommand* out);
