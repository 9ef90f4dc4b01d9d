// The window manager's state file: one record per managed window, read
// back at the next start to give windows their places, sizes and flags.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct SavedWindow {
    std::optional<std::string> clientId, role, resClass, resName, title;
    int x = 0, y = 0, width = 0, height = 0;
    uint64_t flags = 0;
};

// Reads the records of a state file (lines "N,key=value"); lines of another
// form are skipped.
std::vector<SavedWindow> ReadStateRecords(FILE* in);
// The first record that stands for the window, or -1. Null arguments are
// absent values.
int MatchSavedWindow(const std::vector<SavedWindow>& records, const char* clientId,
                     const char* role, const char* resClass, const char* resName,
                     const char* title);
// A value as one line of the file: line breaks become blanks.
std::string StateLineValue(const char* value);
// A client identifier that can name a file: printable, no '/', not "." or
// "..".
bool IsUsableClientId(const char* id);
