// The file operations of one dropped piece: copy, move (with the shortcut
// offer for executables, the trash and the restore from it) and link.
#pragma once
#include <cstddef>
#include <string>

enum class DropOutcome {
    Skipped,             // the user said No, or nothing to do: no check
    Check,               // the target is examined
    Done,                // done and placed without a check
    Failed,              // reported already
    Listed,              // handed to the file-operation program
    Background,          // running in the background; the name is placed
    BackgroundUnplaced,  // running in the background; neither examined nor placed
};

struct DropPiece {
    std::string path, destination, target, workDir;
    bool background = false;  // another file system
    bool intoDesktopOrToolbar = false;
    bool intoTrash = false;
    bool fromTrash = false;
    std::string placedName;  // a name to place other than the path's own
};

// Bytes above which a copy runs in the background.
constexpr long long kForegroundCopyLimit = 5000000;

DropOutcome DropCopy(DropPiece& piece);
DropOutcome DropMove(DropPiece& piece);
DropOutcome DropLink(DropPiece& piece);

// The catalogue text with its two %s filled, when it has exactly two and no
// other conversion (a translation could hold anything); else as it stands.
void FormatDropMessage(char* out, size_t size, const char* shape, const char* a, const char* b);
// The path as one argument of a desktop entry's Exec key: in double quotes,
// with '"', '`', '$' and '\' escaped.
std::string ExecQuotedArgument(const std::string& path);
