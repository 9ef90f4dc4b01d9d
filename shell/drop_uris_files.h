// The file operations of one dropped piece: copy, move (with the shortcut
// offer for executables, the trash and the restore from it) and link.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

enum class DropOutcome {
    Skipped,  // the user said No, or nothing to do: no check
    Check,    // the target is examined
    Done,     // done and placed without a check
    Failed,   // reported already
    Listed,   // handed to the file-operation program
    Running,  // a child runs the operation; afterChild follows its end
};

struct DropPiece {
    std::string path, destination, target, workDir;
    bool background = false;  // another file system
    bool intoDesktopOrToolbar = false;
    bool intoTrash = false;
    bool fromTrash = false;
    std::string placedName;  // a name to place other than the path's own
    int overwrite = 0;       // existing targets: 0 ask for each, 1 all, -1 none
    pid_t child = 0;         // with Running: the program doing the work
    DropOutcome afterChild = DropOutcome::Check;  // what its end leads to
    // With Running: the child copies into the trash (its end goes to
    // DropTrashCopyEnded); for a move the source goes after it.
    bool trashCopy = false;
    bool removeAfterTrashCopy = false;
    std::string trashInfo, trashTarget;
};

// Copies and moves to another file system run as children (cp, mv, rm):
// the caller hands piece.child to the child reaper and goes on with
// piece.afterChild when it ends.
DropOutcome DropCopy(DropPiece& piece);
DropOutcome DropMove(DropPiece& piece);
DropOutcome DropLink(DropPiece& piece);
// The end of a trash copy with the child's wait status: Done, Failed (its
// info file removed, logged), or Running again with the removal of a moved
// source.
DropOutcome DropTrashCopyEnded(DropPiece& piece, int waitStatus);

// The catalogue text with its two %s filled, when it has exactly two and no
// other conversion (a translation could hold anything); else as it stands.
void FormatDropMessage(char* out, size_t size, const char* shape, const char* a, const char* b);
// The path as one argument of a desktop entry's Exec key: in double quotes,
// with '"', '`', '$' and '\' escaped.
std::string ExecQuotedArgument(const std::string& path);
