// The file operations of one dropped piece. Programs get their file names
// as arguments of their own, after "--"; a target that is a symbolic link
// is replaced, never written through.
#include "shell/drop_uris_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/variables.h"
#include "core/exec_command.h"
#include "core/log.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_prompts.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/icon_theme.h"
#include "zorcore/messages.h"
#include "zorcore/mime.h"
#include "zorcore/paths.h"

namespace {

// Starts the program as the piece's child; Running, or Failed when it
// could not start.
DropOutcome RunAsChild(DropPiece& piece, std::vector<const char*> args, DropOutcome after) {
    args.push_back(nullptr);
    const pid_t pid =
        ExecArgv(args.data(), piece.workDir.empty() ? nullptr : piece.workDir.c_str(), true, false);
    if (pid <= 0) return DropOutcome::Failed;
    piece.child = pid;
    piece.afterChild = after;
    return DropOutcome::Running;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An existing target that is not a real folder is removed, so that what
// comes in replaces it instead of being written through a link.
void ClearTarget(const std::string& target) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) return;
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) unlink(target.c_str());
}

// Into the trash, keeping the original (for a move the source goes when
// the copy is there). The copy runs as a child.
DropOutcome CopyToTrash(DropPiece& piece, bool thenRemove) {
    ZorTrash::Copy copy;
    if (ZorTrash::beginCopyToTrash(piece.path.c_str(), &copy)) {
        std::vector<const char*> args;
        for (const std::string& a : copy.argv) args.push_back(a.c_str());
        if (RunAsChild(piece, args, DropOutcome::Done) == DropOutcome::Running) {
            piece.trashCopy = true;
            piece.removeAfterTrashCopy = thenRemove;
            piece.trashInfo = copy.info;
            piece.trashTarget = copy.target;
            return DropOutcome::Running;
        }
        ZorTrash::endCopyToTrash(copy, -1);
    }
    LogMessage("Can't move '%s' to trash!", piece.path.c_str());
    return DropOutcome::Failed;
}

bool IsExecutableType(const char* type) {
    for (const char* t : {"application/x-executable", "application/x-shellscript",
                          "application/x-csh", "application/x-ksh", "text/x-ksh"})
        if (type && std::strcmp(type, t) == 0) return true;
    return false;
}

const char* MimeType(const std::string& path, struct stat* st) {
    const char* type = xdg_mime_get_mime_type_from_file_name(path.c_str());
    if (!type || !*type || std::strcmp(type, xdg_mime_type_unknown) == 0)
        type = xdg_mime_get_mime_type_for_file(path.c_str(), st);
    return type;
}

// The shortcut offered in place of moving an executable; true when the
// user chose it (made or reported).
bool OfferShortcut(DropPiece& piece) {
    struct stat st;
    if (stat(piece.path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || !(st.st_mode & S_IXUSR))
        return false;
    const char* type = MimeType(piece.path, &st);
    if (!IsExecutableType(type)) return false;
    if (AskConfirmDialog(GetZorWMMessage(81, "You move executable. Create shortcut?"), nullptr,
                         nullptr, 0, 0) != 0)
        return false;
    char path[4096];
    if (!MakeNewNumberedPath(piece.destination.c_str(), "shortcut", ".desktop", path, sizeof path,
                             true)) {
        ShowErrorDialog(GetZorWMMessage(83, "Unable to create valid shortcut"));
        return true;
    }
    const std::string name = piece.path.substr(piece.path.rfind('/') + 1);
    std::string exec;
    if (std::strcmp(type, "application/x-executable") == 0 && isXApplication(piece.path.c_str())) {
        exec = ExecQuotedArgument(piece.path);
    } else {
        exec = TerminalHoldCmd ? TerminalHoldCmd : "";
        if (std::strcmp(type, "application/x-csh") == 0) exec += "csh ";
        if (std::strcmp(type, "application/x-ksh") == 0 || std::strcmp(type, "text/x-ksh") == 0)
            exec += "ksh ";
        exec += ExecQuotedArgument(piece.path);
    }
    ZorDesktopEntry entry(path);
    entry.setName(name.c_str());
    entry.setLocalName(name.c_str());
    entry.setType("Application");
    entry.setIcon("system-run");
    entry.setIconContext("Actions");
    entry.setExec(exec.c_str());
    if (entry.isSuitable() && entry.isDisplayable() && entry.save()) {
        const std::string made = path;
        piece.placedName = made.substr(made.rfind('/') + 1);
    } else {
        unlink(path);
        ShowErrorDialog(GetZorWMMessage(83, "Unable to create valid shortcut"));
    }
    return true;
}

// A move to another file system: mv copies, checks and removes the source.
DropOutcome MoveInBackground(DropPiece& piece) {
    const std::string slash = piece.destination + "/";
    const DropOutcome o = RunAsChild(
        piece, {"/bin/mv", "-f", "--", piece.path.c_str(), slash.c_str()}, DropOutcome::Check);
    if (o == DropOutcome::Failed)
        LogMessage("Can't rename '%s' '%s'!", piece.path.c_str(), piece.target.c_str());
    return o;
}

// The drop's one answer for all its names, or the question for this one.
bool MayOverwrite(const DropPiece& piece) {
    if (piece.overwrite == 0) return ConfirmOverwrite(piece.target.c_str());
    struct stat st;
    return lstat(piece.target.c_str(), &st) != 0 || piece.overwrite > 0;
}

}  // namespace

DropOutcome DropCopy(DropPiece& piece) {
    if (piece.intoTrash) return CopyToTrash(piece, false);
    if (!MayOverwrite(piece)) return DropOutcome::Skipped;
    ClearTarget(piece.target);
    const bool directory = IsDirectory(piece.path);
    // A folder that is there already keeps its own mode and owner: the
    // attributes are kept only for what the copy makes.
    struct stat t;
    const bool targetFolder = lstat(piece.target.c_str(), &t) == 0 && S_ISDIR(t.st_mode);
    const std::string slash = piece.destination + "/";
    std::vector<const char*> args = {"/bin/cp", "-f"};
    if (directory) args.push_back("-r");
    if (!targetFolder) args.push_back("-p");
    args.push_back("--");
    args.push_back(piece.path.c_str());
    args.push_back(slash.c_str());
    const DropOutcome o = RunAsChild(piece, args, DropOutcome::Check);
    if (o == DropOutcome::Failed)
        LogMessage("Can't copy '%s' to '%s'", piece.path.c_str(), slash.c_str());
    return o;
}

DropOutcome DropMove(DropPiece& piece) {
    if (piece.intoDesktopOrToolbar && !piece.intoTrash && OfferShortcut(piece))
        return piece.placedName.empty() ? DropOutcome::Failed : DropOutcome::Done;
    if (!MayOverwrite(piece)) return DropOutcome::Skipped;
    if (piece.intoTrash) {
        if (ZorTrash::moveToTrash(piece.path.c_str())) return DropOutcome::Done;
        // Another file system: a copy with its info file, then the source goes.
        if (errno == EXDEV) return CopyToTrash(piece, true);
        LogMessage("Can't move '%s' to trash!", piece.path.c_str());
        return DropOutcome::Failed;
    }
    if (piece.fromTrash) {
        if (ZorTrash::restoreFromTrash(piece.path.c_str())) return DropOutcome::Done;
        LogMessage("Can't restore '%s' from trash!", piece.path.c_str());
        return DropOutcome::Failed;
    }
    if (piece.background) return MoveInBackground(piece);
    if (IsDirectory(piece.target) && !IsDirectory(piece.path)) ClearTarget(piece.target);
    if (rename(piece.path.c_str(), piece.target.c_str()) == 0) return DropOutcome::Check;
    if (errno == EXDEV) return MoveInBackground(piece);
    LogMessage("Can't rename '%s' '%s'!", piece.path.c_str(), piece.target.c_str());
    return DropOutcome::Check;
}

DropOutcome DropLink(DropPiece& piece) {
    if (!MayOverwrite(piece)) return DropOutcome::Skipped;
    if (piece.intoTrash) return CopyToTrash(piece, false);
    ClearTarget(piece.target);
    if (!makeRelativeSymlink(piece.path.c_str(), piece.target.c_str()))
        LogMessage("Can't symlink '%s' '%s'", piece.path.c_str(), piece.target.c_str());
    return DropOutcome::Check;
}

void FormatDropMessage(char* out, size_t size, const char* shape, const char* a, const char* b) {
    int conversions = 0, strings = 0;
    for (const char* p = shape; (p = std::strchr(p, '%')); ++p) {
        ++conversions;
        if (p[1] == 's') ++strings;
        if (p[1]) ++p;
    }
    if (conversions == 2 && strings == 2)
        std::snprintf(out, size, shape, a, b);
    else
        std::snprintf(out, size, "%s", shape);
}

std::string ExecQuotedArgument(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

DropOutcome DropTrashCopyEnded(DropPiece& piece, int status) {
    piece.trashCopy = false;
    ZorTrash::Copy copy{piece.trashInfo, piece.trashTarget, {}};
    if (!ZorTrash::endCopyToTrash(copy, status)) {
        LogMessage("Can't move '%s' to trash!", piece.path.c_str());
        return DropOutcome::Failed;
    }
    if (!piece.removeAfterTrashCopy) return DropOutcome::Done;
    piece.removeAfterTrashCopy = false;
    if (RunAsChild(piece, {"/bin/rm", "-rf", "--", piece.path.c_str()}, DropOutcome::Done) ==
        DropOutcome::Running)
        return DropOutcome::Running;
    LogMessage("Can't move '%s' to trash!", piece.path.c_str());
    return DropOutcome::Failed;
}
