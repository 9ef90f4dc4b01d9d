// Items of folder entries: desktop entries by their keys, plain files by
// their type and execute bit, opened with the desktop's opener otherwise.
#include "config/folder_menu_items.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/first_start.h"
#include "config/named_menus.h"
#include "config/variables.h"
#include "core/globals.h"
#include "core/shell_word.h"
#include "zorcore/desktop_entry.h"
#include "zorcore/icon_theme.h"
#include "zorcore/mime.h"
#include "zorcore/paths.h"
#include "zorcore/strings.h"

namespace {

const char* Text(const char* s) { return s ? s : ""; }

bool StartsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

ZorIconTheme* Theme() { return ZorIconTheme::current(false); }

// Folds empty into null, so one test covers both an unset and an empty variable.
const char* OrNull(const char* s) { return s && *s ? s : nullptr; }

// A folder item: flags MI_BUILT, the desktop file set.
MenuItem* Built(MenuItem* item, const char* desktopFile) {
    item->flags = MI_BUILT;
    item->desktopFile = DupMenuText(desktopFile);
    return item;
}

// A command item; a command naming one of the window manager's functions
// ("ZORWM_...") becomes that function's item.
MenuItem* CommandOrFunctionItem(const std::string& name, const char* icon, const char* context,
                                const std::string& command) {
    // The length test leaves a bare "ZORWM_", with no function name after it, an ordinary command.
    if (command.size() > 6 && command.compare(0, 6, "ZORWM_") == 0)
        return NewFunctionItem(DupMenuText(name.c_str()), DupMenuText(icon), DupMenuText(context),
                               command.c_str());
    return NewCommandItem(DupMenuText(name.c_str()), DupMenuText(icon), DupMenuText(context),
                          DupMenuText(command.c_str()));
}

// Tests the owner's execute bit, whoever runs the shell; stat follows links, so a link counts by
// its target.
bool Executable(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && (st.st_mode & S_IXUSR);
}

bool IsUnknown(const char* type) {
    return !type || !*type || std::strcmp(type, xdg_mime_type_unknown) == 0;
}

// Asks by file name first and turns to the file itself only when the name tells nothing. The
// answer can still be unknown, which MimeTypeOf turns into an empty string.
const char* TypeOf(const char* path) {
    const char* type = xdg_mime_get_mime_type_from_file_name(path);
    if (IsUnknown(type)) type = xdg_mime_get_mime_type_for_file(path, nullptr);
    return type;
}

// The MIME type of a plain file; a link is typed by its target.
std::string MimeTypeOf(const char* path) {
    const char* type = TypeOf(path);
    struct stat st;
    bool link = lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
    if (link || (type && std::strcmp(type, "inode/symlink") == 0)) {
        char target[PATH_MAX];
        // When the target can't be resolved, as with a broken link, the type found from the link's
        // own path stays.
        if (realpath(path, target)) type = TypeOf(target);
    }
    return IsUnknown(type) ? std::string() : std::string(type);
}

std::string IconNameOf(const std::string& iconPath) {
    // Without a slash rfind answers npos, and npos + 1 wraps to 0, so the whole text is kept. For
    // ".../text-plain.png" the result is "text-plain", the erase starting one character before the
    // extension to take the dot too.
    std::string name = iconPath.substr(iconPath.rfind('/') + 1);
    if (const char* ext = fileNameExtension(name.c_str(), 8))
        name.erase(static_cast<size_t>(ext - name.c_str()) - 1);
    return name;
}

// The command of the application assigned to the file's type, for this file.
std::string AssignedAppCommand(const char* path, const char* fileName, const char* folder,
                               const std::string& type) {
    if (type.empty()) return "";
    ZorDesktopEntry* app = GetAssignedDesktopEntryForMime(type.c_str());
    if (!app) return "";
    std::string command;
    int code = 0;
    // An application that is not displayable with code -2 may still open files, though
    // NewDesktopEntryItem makes no item for such an entry outside autostart.
    bool shown = app->isDisplayable(&code) || code == -2;
    if (app->isValid() && app->isSuitable() && shown && *app->getExec()) {
        List<char> paths;
        // The list holds the caller's pointer, not a copy, so path must outlive the expansion.
        paths.InsertTail(const_cast<char*>(path));
        ZorExecArgs args;
        args.file = path;
        args.files = &paths;
        args.url = path;
        args.urls = &paths;
        args.name = app->getLocalName();
        args.desktopFile = app->filePath();
        if (char* expanded = ExpandExecFormatString(app->getExec(), &args)) {
            command = expanded;
            delete[] expanded;
        }
    }
    // Deleted only after the expansion, since args points to the name and file path obtained from
    // the entry. An entry that failed the tests leaves command empty, and the caller falls back to
    // the opener.
    delete app;
    return command;
}

}  // namespace

std::string ValidUtf8Label(const char* text) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Text(text));
    while (*p) {
        unsigned c = *p;
        // The lead byte tells how many continuation bytes must follow; -1 marks a stray
        // continuation byte or one from 0xF8 up.
        int more = c < 0x80             ? 0
                   : (c & 0xE0) == 0xC0 ? 1
                   : (c & 0xF0) == 0xE0 ? 2
                   : (c & 0xF8) == 0xF0 ? 3
                                        : -1;
        // 0xC0 and 0xC1 could only encode ASCII in two bytes, and lead bytes above 0xF4 lie beyond
        // U+10FFFF.
        bool ok = more >= 0 && !(more == 1 && c < 0xC2) && !(c > 0xF4);
        // The terminating null is no continuation byte, so a character cut off at the end stops
        // the loop before it reads past the text.
        for (int i = 1; ok && i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80) ok = false;
        if (ok && more == 2) {
            // The first two bytes settle it, as the last adds only the low 6 bits and the limits
            // are multiples of 64. ED A0 gives 0xD800, a surrogate, and is refused; E0 80 gives 0,
            // an overlong form.
            unsigned cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
        } else if (ok && more == 3) {
            // Same idea with the low 12 bits left out: F0 80 gives 0 and is overlong, F4 90 gives
            // 0x110000 and is too large.
            unsigned cp = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12);
            if (cp < 0x10000 || cp > 0x10FFFF) ok = false;
        }
        if (!ok) {
            out += "\xEF\xBF\xBD";
            // Only one byte is passed over, so a good character right after a broken one survives:
            // C3 followed by "A" becomes U+FFFD and "A".
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(more) + 1);
        p += more + 1;
    }
    return out;
}

// Commands that begin with a terminal of their own are returned unchanged, arguments included; a
// second terminal would otherwise be wrapped around them. Others get a prefix, joined without a
// space, so TerminalHoldCmd and TerminalExecCmd must end in their own.
std::string TerminalCommand(const char* exec) {
    static const char* const kOwnTerminal[] = {
        "xterm",    "/usr/bin/xterm",   "/usr/bin/X11/xterm", "/usr/X11R6/bin/xterm",
        "did-azir", "/usr/bin/did-azir"};
    for (const char* t : kOwnTerminal)
        if (StartsWith(exec, t)) return exec;
    static const char* const kNoHold[] = {"mc",  "/usr/bin/mc", "mcedit", "/usr/bin/mcedit",
                                          "ssh", "/usr/bin/ssh"};
    const char* prefix = TerminalHoldCmd;
    // The whole command is compared here, not its beginning: "mc" takes TerminalExecCmd, "mc /tmp"
    // keeps TerminalHoldCmd.
    for (const char* t : kNoHold)
        if (std::strcmp(exec, t) == 0) prefix = TerminalExecCmd;
    std::string command = Text(prefix);
    // Without quotes, the outer shell would end the terminal's command at the ';' and run the rest
    // outside the terminal.
    if (!std::strchr(exec, ';')) return command + exec;
    // One double-quoted word for the terminal's shell: everything that
    // shell would expand inside double quotes is escaped, so the entry's
    // own command line reaches the terminal as written.
    command += '"';
    // For example, echo $HOME; top is passed on as "echo \$HOME; top", so the variable is left for
    // the inner shell.
    for (const char* p = exec; *p; ++p) {
        if (*p == '"' || *p == '$' || *p == '`' || *p == '\\') command += '\\';
        command += *p;
    }
    return command + '"';
}

std::string OpenCommandWithoutApp(const char* path, const char* folder) {
    if (gHaveOpen) return "voz-araz --exec " + ShellQuoteWord(path);
    if (gHaveXdgOpen) return "xdg-open " + ShellQuoteWord(path);
    // The last resort works without any opener: it changes to the folder first, then starts vi in
    // the terminal. A null TerminalExecCmd leaves plain vi.
    return "cd " + ShellQuoteWord(folder) + ";" + Text(TerminalExecCmd) + "vi " +
           ShellQuoteWord(path);
}

std::string OpenFolderCommand(const char* path) {
    if (gHaveFileManager) return "red-ur " + ShellQuoteWord(path);
    if (gHaveXdgOpen) return "xdg-open " + ShellQuoteWord(path);
    return "cd " + ShellQuoteWord(path) + ";xterm";
}

MenuItem* NewDesktopEntryItem(const char* path, const char* fileName) {
    ZorDesktopEntry entry(path);
    int code = 0;
    // The answer is kept rather than acted on at once, because separators ignore it and autostart
    // entries are judged by code instead.
    bool displayable = entry.isDisplayable(&code);
    if (!entry.isValid() || !entry.isSuitable()) return nullptr;
    const char* type = entry.getType();
    if (!std::strcmp(type, "Directory") || !std::strcmp(type, "MimeType")) return nullptr;

    // A separator skips all the display tests below; CommandOrFunctionItem later makes it a
    // function item.
    if (std::strcmp(entry.getExec(), "ZORWM_SEPARATOR") != 0) {
        if (!std::strstr(path, "/autostart")) {
            if (!displayable) return nullptr;
        } else {
            // Local means the path contains both the home and the configuration folder; an unset
            // one counts as met. With /home/u and /home/u/.config, an entry in
            // /home/u/.config/autostart is local and one in /etc/xdg/autostart is not. A local
            // entry is kept whatever its code, others are dropped for -1 and -2.
            bool local = (!OrNull(gHomeDir) || std::strstr(path, OrNull(gHomeDir))) &&
                         (!OrNull(gXdgConfigHome) || std::strstr(path, OrNull(gXdgConfigHome)));
            if (!local && (code == -1 || code == -2)) {
                std::fprintf(stderr,
                             "dar-od: Hidden or not for zor system autostart item: %s ignored\n",
                             path);
                return nullptr;
            }
        }
    }

    std::string name;
    if (*entry.getLocalName())
        name = entry.getLocalName();
    else if (*entry.getGenericName())
        name = std::string(entry.getName()) + " " + entry.getGenericName();
    else
        name = entry.getName();
    // The file name is the last choice, so an entry without any name still gets a label.
    if (name.empty()) name = fileName;
    name = ValidUtf8Label(name.c_str());

    // An icon named by the entry keeps an empty context; a context is set only along with one of
    // the substitute icons below.
    std::string icon = entry.getIcon(), context;
    if (icon.empty()) {
        icon = "system-run";
        context = "Actions";
        char urlIcon[256], urlContext[64];
        if (!std::strcmp(type, "Link") &&
            ZorIconTheme::getURLIconName(entry.getURL(), urlIcon, sizeof urlIcon, urlContext,
                                         sizeof urlContext)) {
            icon = urlIcon;
            context = urlContext;
        }
    }

    std::string command = entry.getExec();
    // An empty command must not be wrapped: it would become a bare terminal prefix, and the opener
    // below would never be chosen.
    if (!command.empty() && entry.getTerminal()) command = TerminalCommand(command.c_str());
    if (command.empty()) {
        // The text before the last slash; for "/a.desktop" that is empty, and "/" is used instead.
        std::string folder(path, std::strrchr(path, '/') ? std::strrchr(path, '/') - path : 0);
        command = OpenCommandWithoutApp(path, folder.empty() ? "/" : folder.c_str());
    }

    MenuItem* item =
        Built(CommandOrFunctionItem(name, icon.c_str(), context.c_str(), command), path);
    const char* workDir = entry.getPath();
    if (*workDir) {
        char* expanded =
            (workDir[0] == '$' || workDir[0] == '~') ? ExtractPathName(workDir) : nullptr;
        // If the expansion fails or comes out empty, the path is kept as the entry wrote it.
        item->workDir = expanded && *expanded ? DupMenuText(expanded) : DupMenuText(workDir);
        delete[] expanded;
    }
    return item;
}

MenuItem* NewPlainFileItem(const char* path, const char* fileName, const char* folder,
                           int iconSize) {
    std::string name = ValidUtf8Label(fileName);
    size_t len = std::strlen(fileName);
    const char* autostart = autostartDir();
    // A script below the autostart folder runs directly, without a terminal, and whatever its
    // execute bit or type; so this must come before the type lookup. The length test keeps out a
    // file named just ".sh".
    if (len > 3 && !std::strcmp(fileName + len - 3, ".sh") && autostart && *autostart &&
        std::strstr(path, autostart)) {
        return Built(
            NewCommandItem(DupMenuText(name.c_str()), DupMenuText("system-run"),
                           DupMenuText("Actions"), DupMenuText(ShellQuoteWord(path).c_str())),
            path);
    }

    std::string type = MimeTypeOf(path);
    const std::string hold = Text(TerminalHoldCmd);
    const std::string quoted = ShellQuoteWord(path);
    bool exec = Executable(path);
    // Left empty, these mean "not decided": the end of the function then picks an opener for
    // command and "unknown" for icon. A branch that sets command must therefore set the icon as
    // well.
    std::string command, icon, context;
    if (type.empty()) {
        if (exec) command = hold + quoted, icon = "system-run", context = "Actions";
    } else if (exec &&
               (type == "application/x-not-recognised" || type == "application/octet-stream")) {
        command = hold + quoted, icon = "system-run", context = "Actions";
    } else if (exec && type == "application/x-executable") {
        // A program for X needs no terminal; any other is run in one held open, so that its output
        // can be read.
        if (isXApplication(path))
            command = quoted, icon = "system-run", context = "Actions";
        else
            command = hold + quoted, icon = "application-x-shellscript", context = "MimeTypes";
    } else if (exec && type == "application/x-trash") {
        // Nothing to run; opened like any file.
    } else if (exec && (type == "application/x-shellscript" || type == "application/x-csh" ||
                        type == "text/x-ksh" || type == "application/x-ksh")) {
        // Scripts typed application/x-shellscript are started by their path alone, so their first
        // line picks the interpreter; the other types have theirs named here.
        const char* shell = type == "application/x-csh"           ? "csh "
                            : type == "application/x-shellscript" ? ""
                                                                  : "ksh ";
        command = hold + shell + quoted, icon = "application-x-shellscript", context = "MimeTypes";
    } else {
        // Reached by typed files without the execute bit, and by executable ones of other types,
        // such as text/plain, which are opened and not run.
        int size = iconSize;
        if (size < 1) {
            std::fprintf(stderr,
                         "dar-od: LocalMenuFromFolder(): getMimeIcon %s request with size %d is "
                         "invalid, 32 in use\n",
                         type.c_str(), size);
            size = 32;
        }
        char iconPath[4096];
        if (Theme()->getMimeIcon(type.c_str(), size, iconPath, sizeof iconPath)) {
            // The theme answers with a file path, but the item holds an icon name and its context,
            // so both are derived from that path.
            icon = IconNameOf(iconPath);
            char found[64];
            if (Theme()->CheckFullPath(iconPath, found, sizeof found)) context = found;
        }
    }
    if (command.empty()) {
        // voz-araz goes before the assigned application, which is looked up only without it. If no
        // usable application is assigned, OpenCommandWithoutApp still supplies a command, so the
        // item never has an empty one.
        if (gHaveOpen)
            command = "voz-araz --exec " + quoted;
        else
            command = AssignedAppCommand(path, fileName, folder, type);
        if (command.empty()) command = OpenCommandWithoutApp(path, folder);
    }
    if (icon.empty()) icon = "unknown", context = "MimeTypes";
    return Built(NewCommandItem(DupMenuText(name.c_str()), DupMenuText(icon.c_str()),
                                DupMenuText(context.c_str()), DupMenuText(command.c_str())),
                 path);
}
