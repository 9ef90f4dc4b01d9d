/*
 * Rewrites command lines as text before they are launched, and can replace the window manager with
 * another program. The rewriting functions return the new line or change the caller's string in
 * place. ExpandSelectionCodes leaves its codes standing when there are no files, and
 * StripUnfilledCodes deals with codes that are still there. ParsePagePrefix splits a line into a
 * target page, a title and the remaining command.
 */
#include "core/command_prefix.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/variables.h"
#include "core/exec_command.h"
#include "core/exit_hooks.h"
#include "core/globals.h"
#include "core/list.h"
#include "core/lock_state.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/text.h"
#include "zorcore/paths.h"

// Any command that does not begin with rid-ivod or lacks both template options comes back
// unchanged. The position is the pointer's, or 0, 0 while no display is open.
std::string RewriteTemplateCommand(const char* command) {
    std::string cmd = command;
    if (!StartsWith(cmd, "rid-ivod") ||
        (cmd.find("-T") == std::string::npos && cmd.find("--mkfromtemplate") == std::string::npos))
        return cmd;
    int x = 0, y = 0;
    if (gDisplay) {
        Window root, child;
        int wx, wy;
        unsigned mask;
        XQueryPointer(gDisplay, gRoot, &root, &child, &x, &y, &wx, &wy, &mask);
    }
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    const int cell = DesktopIconSize + IconHorizontalSpacing;
    const int right = gWorkArea.x + static_cast<int>(gWorkArea.width);
    const int bottom = gWorkArea.y + static_cast<int>(gWorkArea.height);
    // Keeps a whole icon cell inside the work area. With a right edge of 1920 and a cell of 64, a
    // pointer at 1900 is moved to 1856.
    if (x + cell >= right) x = right - cell;
    if (y + cell >= bottom) y = bottom - cell;
    char head[64];
    std::snprintf(head, sizeof head, "rid-ivod -x %d -y %d ", x, y);
    // The 8 is the length of "rid-ivod", which head already contains; the original arguments
    // follow with their own leading blank.
    return head + cmd.substr(8);
}

std::string PathToFileUri(const char* path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        unsigned char c = *p;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::strchr("-._~/", c);
        if (keep && c) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

void ExpandSelectionCodes(std::string* command, const List<char>* paths) {
    static const char* const kCodes[] = {"%f", "%F", "%u", "%U"};
    int code = -1;
    // The order of kCodes decides, not the position in the command: a line with both %u and %f is
    // given plain paths, because %f is found first.
    for (int i = 0; i < 4 && code < 0; ++i)
        if (command->find(kCodes[i]) != std::string::npos) code = i;
    if (code < 0) return;
    const bool asUris = code >= 2;
    List<char> files;
    // A list that is given but empty does not fall back to the provider; the command then stays as
    // it is.
    if (paths) {
        ListIterator<char> it(const_cast<List<char>*>(paths));
        while (char* p = it.Next()) {
            std::string item = asUris ? PathToFileUri(p) : std::string(p);
            char* copy = new char[item.size() + 1];
            std::memcpy(copy, item.c_str(), item.size() + 1);
            files.InsertTail(copy);
        }
    } else if (gLaunchSelectionProvider) {
        gLaunchSelectionProvider(&files, asUris);
    }
    // With no files the codes stay in the command.
    if (files.count == 0) return;
    // args only points into files, so the list must stay filled until the expansion is done. The
    // first entry and the whole list are both set.
    ZorExecArgs args;
    if (asUris) {
        args.url = files.head->item;
        args.urls = &files;
    } else {
        args.file = files.head->item;
        args.files = &files;
    }
    char* expanded = ExpandExecFormatString(command->c_str(), &args);
    if (expanded) {
        *command = expanded;
        delete[] expanded;
    }
    files.Clear(true, true);
}

void StripUnfilledCodes(std::string* command) {
    if (command->find('%') == std::string::npos) return;
    static const char* const kDropCodes[] = {
        "ooffice",    "/usr/bin/ooffice",     "libreoffice", "/usr/bin/libreoffice",
        "su-to-root", "/usr/sbin/su-to-root", "sudo",        "/usr/bin/sudo"};
    // The comparison is with the start of the command, so a program called by its full path needs
    // an entry of its own.
    for (const char* p : kDropCodes) {
        if (StartsWith(*command, p)) {
            char* expanded = ExpandExecFormatString(command->c_str(), nullptr);
            if (expanded) {
                *command = expanded;
                delete[] expanded;
            }
            return;
        }
    }
    // c is another name for *command, not a copy, so the erase at the end must come after the last
    // use of c.
    const std::string& c = *command;
    size_t wordEnd;
    if (c[0] == '"' || c[0] == '\'') {
        // A quoted program name may contain blanks, so the word ends behind its closing quote. A
        // missing closing quote is logged below, as is a command of one word.
        wordEnd = c.find(c[0], 1);
        if (wordEnd != std::string::npos) ++wordEnd;
    } else {
        wordEnd = c.find(' ');
        if (wordEnd == std::string::npos) wordEnd = c.find('\t');
    }
    if (wordEnd == std::string::npos) {
        LogMessage("Wrong command string syntax %s", c.c_str());
        return;
    }
    size_t pct = c.find('%', wordEnd);
    if (pct == std::string::npos || pct < 3) return;
    auto separator = [](char ch) { return ch == '\t' || ch == ' ' || ch == '"' || ch == '\''; };
    // Only a code that stands alone counts: a separator before it, one character after '%', then a
    // separator or the end. "viewer %f" is cut at index 6 to "viewer", while "date +%H" stays
    // whole. The cut removes all arguments, not just the code.
    if (!separator(c[pct - 1])) return;
    if (pct + 1 >= c.size()) return;
    if (pct + 2 < c.size() && !separator(c[pct + 2])) return;
    command->erase(wordEnd);
}

static bool PageError(const char* text, const std::string& command) {
    LogMessage("%s", text);
    LogMessage("  %s", command.c_str());
    return false;
}

static std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

PageOriginFunc gLaunchPageOrigin = nullptr;

// Title and command are written only on success, but the page may already be set when a later
// check fails, so target must not be used after false. "PAGE[1,2,Notes] xterm" gives one desktop
// width, two desktop heights, the title "Notes" and the command "xterm".
bool ParsePagePrefix(std::string* command, LaunchTarget* target) {
    const std::string c = *command;
    std::string inner;
    size_t open;
    if (StartsWith(c, "PAGE[")) {
        open = 5;
    } else if (StartsWith(c, "PAGECUR[")) {
        open = 8;
    } else {
        LogMessage("Syntax error: %s", c.c_str());
        return false;
    }
    // The first ']' closes the prefix, so a title cannot contain one. Without any ']' the rest
    // stays empty and the parse fails.
    size_t close = c.find(']', open);
    inner = c.substr(open, close == std::string::npos ? std::string::npos : close - open);
    std::string title;
    if (open == 5) {
        // Without a column there is nothing before the first ','; a column
        // alone lacks the row and its ','.
        size_t comma1 = inner.find(',');
        if (inner.empty() || comma1 == 0) return PageError("Syntax error: first ',' is missing", c);
        if (comma1 == std::string::npos) return PageError("Syntax error: second ',' is missing", c);
        size_t comma2 = inner.find(',', comma1 + 1);
        if (comma2 == std::string::npos) return PageError("Syntax error: second ',' is missing", c);
        int column = std::atoi(inner.substr(0, comma1).c_str());
        int row = std::atoi(inner.substr(comma1 + 1, comma2 - comma1 - 1).c_str());
        target->pageX = column * ZorDesktopWidth;
        target->pageY = row * ZorDesktopHeight;
        // Only the first two commas separate fields; further ones belong to the title.
        title = inner.substr(comma2 + 1);
    } else {
        const Point origin = gLaunchPageOrigin ? gLaunchPageOrigin() : Point{0, 0};
        target->pageX = origin.x;
        target->pageY = origin.y;
        title = inner;
    }
    title = Trim(title);
    if (title.empty()) return PageError("Syntax error: compare string is missing", c);
    std::string rest = close == std::string::npos ? "" : c.substr(close + 1);
    size_t b = rest.find_first_not_of(" \t");
    rest = b == std::string::npos ? "" : rest.substr(b);
    if (rest.empty()) return PageError("Syntax error: external command is not specified", c);
    target->title = title;
    *command = rest;
    return true;
}

// Splits at blanks only and gives quotes no meaning. An empty command or a locked screen makes it
// return before anything is shut down; after FinishWindowManager there is no way back.
void ExecReplacingWm(const char* rest) {
    std::vector<std::string> words;
    for (const char* p = rest; *p;) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        if (p > start) words.emplace_back(start, p);
    }
    if (words.empty()) {
        LogMessage("Syntax error: external command is not specified");
        return;
    }
    // Another program in dar-od's place would not keep the screen locked.
    if (RefuseWhileLocked("EXEC")) return;
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here on.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    FinishWindowManager(true);
    execvp(argv[0], argv.data());
    LogMessage("Can't execute '%s': %s", argv[0], std::strerror(errno));
    // The window manager has already finished, so a failed execvp ends the process, without
    // running the exit handlers.
    _exit(1);
}
