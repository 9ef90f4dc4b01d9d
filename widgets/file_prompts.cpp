/*
 * Tests paths with stat, puts questions through the shared dialogs and assembles shell command
 * lines as strings. The overwrite question first uses the path test without its error box, to
 * learn whether there is anything to ask about. Both command builders quote the path once and then
 * take the first program available, judged by start-up flags and, for some programs, by a look-up
 * through gProgramFinder. If none is there, they fall back to vi or xmessage. Nothing here runs
 * the commands; that is left to the callers.
 */
#include "widgets/file_prompts.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "config/variables.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/shell_word.h"
#include "widgets/confirm_dialog.h"
#include "zorcore/messages.h"
#include "zorcore/paths.h"

static bool FindProgram(const char* name) { return FindFileInPATH(name); }
ProgramFinder gProgramFinder = FindProgram;

namespace {

// A negative offset keeps its sign after the plus: 300 x 200 at -5, 20 gives "-geometry
// 300x200+-5+20", which X reads as 5 pixels beyond the left edge.
std::string Geometry(const Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "-geometry %ux%u+%d+%d", r.width, r.height, r.x, r.y);
    return text;
}

// No space is inserted after the prefix, so TerminalExecCmd has to end with its own separator.
// When it is null the command is plain vi.
std::string TerminalVi(const std::string& quoted) {
    return std::string(TerminalExecCmd ? TerminalExecCmd : "") + "vi " + quoted;
}

// Whether the companion program of a form is there: the flag set at
// start-up where there is one, else a look-up.
bool Have(const char* program) { return gProgramFinder && gProgramFinder(program); }

// length must be the string length of text. Comparing it with the tail first keeps the pointer
// from starting before the text.
bool EndsWith(const char* text, size_t length, const char* tail) {
    const size_t n = std::strlen(tail);
    return length >= n && std::strcmp(text + length - n, tail) == 0;
}

}  // namespace

bool CheckFileAccess(const char* path, bool noFollow, bool showError, const char* format,
                     bool mustExist) {
    if (!path || !*path) return true;
    struct stat st;
    // lstat looks at a link itself, so a link whose target is gone counts as present with noFollow
    // and as missing without it.
    const bool reached = (noFollow ? lstat(path, &st) : stat(path, &st)) == 0;
    if (!mustExist) return !reached;
    if (reached) return true;
    if (!showError) return false;
    char text[4096];
    std::snprintf(text, sizeof text, "%s", "");
    const char* shape =
        format && *format ? format : GetZorWMMessage(54, "Failed with '%s'. Check permission");
    // The format is the catalogue's: one %s for the path, nothing else.
    const char* percent = std::strstr(shape, "%s");
    // The text serves as a format only if its first percent sign begins %s and no other follows.
    // Anything else, such as "%s is 100% full", is shown word for word without the path, since a
    // stray specifier would read an argument that was not passed.
    if (percent && !std::strchr(percent + 2, '%') && std::strchr(shape, '%') == percent)
        std::snprintf(text, sizeof text, shape, path);
    else
        std::snprintf(text, sizeof text, "%s", shape);
    SetRootCursor(kArrowCursor);
    ShowErrorDialog(text);
    return false;
}

bool ConfirmDelete(bool toTrash) {
    const char* text = toTrash ? GetZorWMMessage(84, "Are you sure send to trash ?")
                               : GetZorWMMessage(85, "Are you sure to delete ?");
    SetRootCursor(kArrowCursor);
    // Only answer 0 counts as Yes; every other return value, whatever its cause, is a No.
    return AskConfirmDialog(text, nullptr, nullptr, -1, 3) == 0;
}

bool ConfirmOverwrite(const char* path) {
    if (!CheckFileAccess(path, false, false, nullptr, true)) return true;
    char text[4096];
    const char* shape = GetZorWMMessage(56, "'%s' already exists. Overwrite?");
    const char* percent = std::strstr(shape, "%s");
    // The same rule as in CheckFileAccess: exactly one percent sign, and it must belong to %s.
    if (percent && std::strchr(shape, '%') == percent && !std::strchr(percent + 2, '%'))
        std::snprintf(text, sizeof text, shape, path);
    else
        std::snprintf(text, sizeof text, "%s", shape);
    SetRootCursor(kArrowCursor);
    return AskConfirmDialog(text, nullptr, nullptr, -1, 3) == 0;
}

bool IsMoveAllowed(const char*, const char*, int) { return true; }

std::string MakeEditCommand(const char* path, const Rect& rect, const char* extraOptions) {
    const std::string quoted = ShellQuoteWord(path ? path : "");
    if (gHaveDtEdit) {
        std::string cmd = "vir-udozuv " + Geometry(rect);
        // The options go in as they are, so the caller must supply them ready for the shell. The
        // two fallbacks below use neither them nor the rectangle.
        if (extraOptions && *extraOptions) cmd += std::string(" ") + extraOptions;
        return cmd + " --filePath " + quoted;
    }
    if (gHaveXdgOpen && Have("xdg-edit")) return "xdg-edit " + quoted;
    return TerminalVi(quoted);
}

std::string MakePropertiesCommand(const char* path, const Rect& rect) {
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0) return "";
    const std::string quoted = ShellQuoteWord(path);
    const std::string props = "ved-ururo --show " + Geometry(rect) + " " + quoted;
    const bool xdgProp = gHaveXdgOpen && Have("xdg-prop");
    if (S_ISDIR(st.st_mode)) {
        if (gHaveProps) return props;
        if (xdgProp) return "xdg-prop " + quoted;
        // The shell runs the commands inside $( ) and, thanks to the outer double quotes, passes
        // their whole output to xmessage as one argument. The -d makes ls describe the folder
        // itself, not its contents.
        return "xmessage " + Geometry(rect) + " \"$(file " + quoted + ";du -s " + quoted +
               ";ls -a -l -d " + quoted + ")\"";
    }
    const size_t length = std::strlen(path);
    // Both tests require at least one character before the ending: ".desktop" alone has 8 and
    // fails, while "/.directory" has 11 and passes.
    const bool entry = (length > 8 && EndsWith(path, length, ".desktop")) ||
                       (length >= 11 && EndsWith(path, length, ".directory"));
    if (entry) {
        if (gHaveProps) return props;
        // Without the properties program these entries open in an editor, in the same order as in
        // MakeEditCommand, and not in xdg-prop or xmessage as other files do.
        if (gHaveDtEdit) return "vir-udozuv " + Geometry(rect) + " --filePath " + quoted;
        if (gHaveXdgOpen && Have("xdg-edit")) return "xdg-edit " + quoted;
        return TerminalVi(quoted);
    }
    if (gHaveProps) return props;
    if (xdgProp) return "xdg-prop " + quoted;
    return "xmessage " + Geometry(rect) + " \"$(file " + quoted + ";ls -al " + quoted + ")\"";
}
