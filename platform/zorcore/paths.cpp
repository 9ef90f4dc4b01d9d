// Paths and programs: "~" and "$VAR" expansion, the PATH search, relative
// links, numbered file names, folder listings and process parents.
#include "zorcore/paths.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorcore/dirs.h"
#include "zorcore/strings.h"

// Works out the leading part into out and leaves the remainder of the name in rest, which is
// appended unchanged. With DIR=/srv, "${DIR}/a" gives var "DIR", rest "/a" and the result
// "/srv/a". A variable set to nothing is accepted, but "$" or "${}" without a name gives null. The
// caller releases the result with delete[].
char* ExtractPathName(const char* name) {
    if (!name || !*name) return nullptr;
    std::string out;
    const char* rest = name;
    if (name[0] == '~') {
        const char* slash = std::strchr(name, '/');
        // For "~user/x" the slash is at offset 5, so 4 characters are taken: "user". Without a
        // slash the whole remainder is the user name.
        std::string user(name + 1, slash ? (size_t)(slash - name - 1) : std::strlen(name + 1));
        if (user.empty()) {
            const char* home = GetZorDir(ZOR_DIR_HOME);
            out = home ? home : "";
        } else {
            struct passwd* pw = getpwnam(user.c_str());
            if (!pw || !pw->pw_dir) return nullptr;
            // Copied at once, because getpwnam returns storage that a later call may overwrite.
            out = pw->pw_dir;
        }
        rest = slash ? slash : "";
    } else if (name[0] == '$') {
        const char* p = name + 1;
        std::string var;
        if (*p == '{') {
            const char* close = std::strchr(p, '}');
            if (!close) return nullptr;
            var.assign(p + 1, close - p - 1);
            rest = close + 1;
        } else {
            // Without braces the name ends at the first character that can't belong to a variable,
            // so "$DIR-old" looks up DIR and keeps "-old".
            while (*p == '_' || (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') ||
                   (*p >= '0' && *p <= '9'))
                ++p;
            var.assign(name + 1, p - name - 1);
            rest = p;
        }
        const char* value = var.empty() ? nullptr : std::getenv(var.c_str());
        if (!value) return nullptr;
        out = value;
    }
    out += rest;
    return ZorStrDup(out.c_str());
}

namespace {

bool IsExecutableFile(const char* path) {
    struct stat st;
    // The regular-file test is needed because folders usually carry the execute bit too and would
    // pass access.
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// Cuts a text that is too long without telling, so FindFileInPATH checks the length before
// calling. A null out is ignored, which lets that function serve as a plain test for existence.
void CopyOut(const std::string& s, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t n = std::min(s.size(), size - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

}  // namespace

bool FindFileInPATH(const char* name, char* fullPath, size_t size) {
    if (fullPath && size) fullPath[0] = '\0';
    if (!name || !*name) return false;
    if (std::strchr(name, '/')) {
        if (!IsExecutableFile(name)) return false;
        if (fullPath && std::strlen(name) >= size) return false;
        CopyOut(name, fullPath, size);
        return true;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The "<=" lets a trailing colon count as one more, empty entry: for "/bin:" start becomes 5,
    // equal to the size, and the folder searched is ".".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate.c_str())) {
            // A match that does not fit ends the search; going on could return a different program
            // of the same name from a later folder.
            if (fullPath && candidate.size() >= size) return false;
            CopyOut(candidate, fullPath, size);
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Walks the line once, gathering bytes in word until an unquoted blank ends it. Quoted and
// unquoted pieces that touch join into one word: a "b c"d '' gives the three words a, b cd and an
// empty one. The error texts are literals and must not be freed.
char** MakeArgVector(const char* cmdline, int* argc, const char** error) {
    if (argc) *argc = 0;
    if (error) *error = nullptr;
    if (!cmdline) {
        if (error) *error = "empty command line";
        return nullptr;
    }
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, since '' or "" starts a word that has no bytes and must
    // still be counted.
    bool inWord = false;
    const char* p = cmdline;
    while (*p) {
        char c = *p;
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            ++p;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const char* close = std::strchr(p + 1, '\'');
            if (!close) {
                if (error) *error = "unterminated single quote";
                return nullptr;
            }
            word.append(p + 1, close - p - 1);
            p = close + 1;
        } else if (c == '"') {
            ++p;
            while (*p && *p != '"') {
                // Only these four lose their backslash; before any other byte it stays, so "\t" in
                // double quotes remains two characters.
                if (*p == '\\' && (p[1] == '"' || p[1] == '\\' || p[1] == '$' || p[1] == '`'))
                    ++p;
                else if (*p == '\\' && p[1] == '\n') {
                    // A backslash before a newline continues the line, so both bytes are dropped.
                    p += 2;
                    continue;
                }
                word += *p++;
            }
            if (*p != '"') {
                if (error) *error = "unterminated double quote";
                return nullptr;
            }
            ++p;
        } else if (c == '\\') {
            if (!p[1]) {
                if (error) *error = "backslash at the end";
                return nullptr;
            }
            if (p[1] != '\n') word += p[1];
            p += 2;
        } else {
            word += c;
            ++p;
        }
    }
    if (inWord) words.push_back(word);
    if (words.empty()) {
        if (error) *error = "empty command line";
        return nullptr;
    }
    // The extra slot holds the null that ends the vector; FreeArgVector relies on it to find the
    // last word.
    char** argv = new char*[words.size() + 1];
    for (size_t i = 0; i < words.size(); ++i) argv[i] = ZorStrDup(words[i].c_str());
    argv[words.size()] = nullptr;
    if (argc) *argc = (int)words.size();
    return argv;
}

// Fits only vectors built like those of MakeArgVector: the array and each word allocated with
// new[], with a null at the end. The words may not be released or replaced by other kinds of
// memory before.
void FreeArgVector(char** argv) {
    if (!argv) return;
    for (char** a = argv; *a; ++a) delete[] * a;
    delete[] argv;
}

namespace {

// Inside single quotes the shell treats no byte specially except the quote itself, so that one is
// written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'. Null and
// empty text give '', which is still one word.
std::string Quote(const char* text) {
    std::string q = "'";
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\'')
            q += "'\\''";
        else
            q += *p;
    }
    q += '\'';
    return q;
}

// Looks at the head only: a null item there gives null even if later nodes hold text.
const char* FirstOf(const List<char>* l) {
    return l && l->head && l->head->item ? l->head->item : nullptr;
}

// The words for one field code, joined by blanks; empty when it has none.
std::string FieldValue(char code, const ZorExecArgs* a) {
    if (!a) return "";
    auto many = [](const List<char>* l, const char* single) {
        std::string s;
        if (l && l->head) {
            // Each item is quoted by itself, so the blanks added between them separate shell words
            // while blanks within a name do not.
            for (ListNode<char>* n = l->head; n; n = n->next) {
                if (!n->item) continue;
                if (!s.empty()) s += ' ';
                s += Quote(n->item);
            }
        } else if (single && *single) {
            s = Quote(single);
        }
        return s;
    };
    auto one = [](const char* v) { return v && *v ? Quote(v) : std::string(); };
    switch (code) {
        case 'f':
            return one(a->file ? a->file : FirstOf(a->files));
        case 'F':
            return many(a->files, a->file);
        case 'u':
            return one(a->url ? a->url : a->file ? a->file : FirstOf(a->urls));
        case 'U':
            // A list with nodes settles the matter, even if its items are all null; the single URL
            // and the files are tried only when there is no list or it is empty.
            if (a->urls && a->urls->head) return many(a->urls, nullptr);
            if (a->url) return one(a->url);
            return many(a->files, a->file);
        case 'i':
            // The option stands outside the quotes, so the shell sees two words.
            return a->icon && *a->icon ? "--icon " + Quote(a->icon) : "";
        case 'c':
            return one(a->name);
        case 'k':
            return one(a->desktopFile);
        default:
            return "";  // %d %D %n %N %v %m and unknown codes vanish
    }
}

}  // namespace

char* ZorShellQuote(const char* text) { return ZorStrDup(Quote(text).c_str()); }

// Copies exec in one pass, tracking which quote is open, and leaves the splitting into words to
// the shell. For app "--in=%f" with the file a b the result is app "--in="'a b'"", which the shell
// reads as the one argument --in=a b.
char* ExpandExecFormatString(const char* exec, const ZorExecArgs* args) {
    if (!exec) return nullptr;
    std::string out;
    char quote = 0;  // the quote the exec line has open at this point
    for (const char* p = exec; *p; ++p) {
        char c = *p;
        // A lone % at the very end has no code after it and is copied as it stands.
        if (c == '%' && p[1]) {
            char code = *++p;
            if (code == '%') {
                out += '%';
                continue;
            }
            std::string value = FieldValue(code, args);
            // Nothing is written, not even '', so a code without a value leaves no empty argument
            // behind when it stands alone.
            if (value.empty()) continue;
            // Inside a quoted part of the line, close it around the words so
            // that they keep their own quoting.
            if (quote) out += quote;
            out += value;
            if (quote) out += quote;
            continue;
        }
        if (quote == '\'') {
            if (c == '\'') quote = 0;
        } else if (quote == '"') {
            // The escaped byte is copied together with its backslash, so \" does not end the
            // quoted part. It also skips the % test: \%f stays as written, outside quotes too.
            if (c == '\\' && p[1]) {
                out += c;
                c = *++p;
            } else if (c == '"') {
                quote = 0;
            }
        } else if (c == '\\' && p[1]) {
            out += c;
            c = *++p;
        } else if (c == '\'' || c == '"') {
            quote = c;
        }
        out += c;
    }
    return ZorStrDup(out.c_str());
}

// Compares the two paths as text only, so neither target nor link needs to exist for the
// computation. For target /a/b/c and link /a/d/e/l the folders share "a"; two folders remain on
// the link's side, which gives "../../b/c".
bool makeRelativeSymlink(const char* target, const char* linkPath) {
    if (!target || !*target || !linkPath || !*linkPath) {
        errno = EINVAL;
        return false;
    }
    std::string rel = target;
    // If either path is relative there is no common root to count from, and the target is used
    // unchanged.
    if (target[0] == '/' && linkPath[0] == '/') {
        // Split both into components; the link's own name is not a folder.
        auto split = [](const std::string& s) {
            std::vector<std::string> v;
            size_t i = 0;
            while (i < s.size()) {
                size_t j = s.find('/', i);
                if (j == std::string::npos) j = s.size();
                std::string part = s.substr(i, j - i);
                if (part == "..") {
                    // At the root ".." has nothing to remove and is dropped, as the system treats
                    // "/..".
                    if (!v.empty()) v.pop_back();
                } else if (!part.empty() && part != ".") {
                    v.push_back(part);
                }
                i = j + 1;
            }
            return v;
        };
        std::vector<std::string> t = split(target), l = split(linkPath);
        if (!l.empty()) l.pop_back();
        size_t common = 0;
        while (common < t.size() && common < l.size() && t[common] == l[common]) ++common;
        rel.clear();
        for (size_t i = common; i < l.size(); ++i) rel += "../";
        for (size_t i = common; i < t.size(); ++i) {
            rel += t[i];
            if (i + 1 < t.size()) rel += '/';
        }
        // Happens when the target is the link's own folder, as with /a and /a/l; an empty link
        // text would be refused by symlink.
        if (rel.empty()) rel = ".";
    }
    return symlink(rel.c_str(), linkPath) == 0;
}

bool resolveSymLink(const char* path, char* out, size_t size) {
    if (out && size) out[0] = '\0';
    if (!path || !out || size == 0) return false;
    // With a null buffer realpath allocates the result with malloc, hence free and not delete[]. A
    // path that doesn't exist fails here.
    char* real = realpath(path, nullptr);
    if (!real) return false;
    // A result that doesn't fit is never cut short: out stays "" and the answer is false.
    bool fits = std::strlen(real) < size;
    if (fits) std::strcpy(out, real);
    std::free(real);
    return fits;
}

pid_t getPPid(pid_t pid) {
    if (pid < 1) return -1;
    char file[64];
    std::snprintf(file, sizeof file, "/proc/%d/stat", (int)pid);
    FILE* f = std::fopen(file, "r");
    if (!f) return -1;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name is in parentheses and may itself hold ')'.
    char* close = std::strrchr(buf, ')');
    if (!close) return -1;
    char state;
    int ppid;
    // After the last parenthesis come the state and the parent: "12 (a) b) S 7" gives 7. A process
    // without a parent, such as process 1, gives 0 and not -1.
    if (std::sscanf(close + 1, " %c %d", &state, &ppid) != 2) return -1;
    return ppid;
}

bool MakeNewNumberedPath(const char* folder, const char* base, const char* ext, char* out,
                         size_t size, bool create) {
    if (out && size) out[0] = '\0';
    if (!folder || !out || size == 0) return false;
    // Tries the numbers in order, so gaps are filled: with shot1.png and shot3.png present the
    // answer is shot2.png.
    for (int n = 1; n < 100000; ++n) {
        int len =
            std::snprintf(out, size, "%s/%s%d%s", folder, base ? base : "", n, ext ? ext : "");
        if (len < 0 || (size_t)len >= size) {
            out[0] = '\0';
            return false;
        }
        if (create) {
            // O_EXCL makes the test and the creation one step, so two programs asking at once get
            // different numbers. The file is left empty for the caller to open again.
            int fd = open(out, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                close(fd);
                return true;
            }
            // Other errors, such as a missing folder or no permission, would come back for each
            // number, so trying on is pointless.
            if (errno != EEXIST) break;
        } else {
            struct stat st;
            // lstat makes a dangling link count as taken. Without create the name is free only at
            // this moment.
            if (lstat(out, &st) != 0 && errno == ENOENT) return true;
        }
    }
    out[0] = '\0';
    return false;
}

int GetFileList(const char* folder, const char* pattern, List<char>* out) {
    if (!folder || !out) return -1;
    DIR* d = opendir(folder);
    if (!d) return -1;
    const char* pat = pattern && *pattern ? pattern : "*";
    std::vector<std::string> names;
    while (struct dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        // Gathered first and appended after sorting, since readdir promises no order and out may
        // already hold entries that must keep their place.
        if (fnmatch(pat, e->d_name, FNM_PERIOD) == 0) names.push_back(e->d_name);
    }
    closedir(d);
    // Compares bytes, not the locale's order, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Each path is a new[] copy of its own that passes to the list.
    for (const auto& n : names) out->InsertTail(ZorStrDup((dir + "/" + n).c_str()));
    return (int)names.size();
}

// Tests by connecting: a socket file left behind by a program that has ended refuses the
// connection and counts as free. A live listener sees a connection that closes at once.
bool isPathBusy(const char* path) {
    if (!path) return false;
    struct sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The path must fit with its terminator, or the strcpy below would overrun the address.
    if (std::strlen(path) >= sizeof addr.sun_path) return false;
    std::strcpy(addr.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool busy = connect(fd, (struct sockaddr*)&addr, sizeof addr) == 0;
    close(fd);
    return busy;
}
