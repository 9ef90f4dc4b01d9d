// DropUris: every piece of a dropped URI list is copied, moved, linked,
// trashed or restored into the destination folder, or handed to an
// application entry; then the new desktop icons are placed.
#include "shell/drop_uris.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>

#include "config/menu_item.h"
#include "config/variables.h"
#include "core/child_reaper.h"
#include "core/exec_command.h"
#include "core/folder_reload.h"
#include "core/globals.h"
#include "core/inotify_watch.h"
#include "core/list.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/x_error_trap.h"
#include "shell/desktop_icon_set.h"
#include "shell/desktop_refresh.h"
#include "shell/dnd_menu.h"
#include "shell/drop_uris_files.h"
#include "shell/indicator.h"
#include "shell/menu.h"
#include "shell/quick_launch.h"
#include "shell/taskbar.h"
#include "shell/xdnd.h"
#include "widgets/confirm_dialog.h"
#include "wm/atoms.h"
#include "wm/window_query.h"
#include "zorcore/dirs.h"
#include "zorcore/files.h"
#include "zorcore/icon_theme.h"
#include "zorcore/messages.h"
#include "zorcore/paths.h"
#include "zorcore/strings.h"

namespace {

bool Exists(const char* path) {
    struct stat st;
    // stat follows links, so a link that leads nowhere counts as missing; null and "" do too.
    return path && *path && stat(path, &st) == 0;
}

std::string Dir(int number) {
    const char* d = GetZorDir(number);
    // A std::string can't be made from a null pointer, so a directory that isn't known becomes "".
    return d ? d : "";
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

void SetCursorOn(Window w, int index) {
    if (!gDisplay || !w) return;
    if (w == gRoot) {
        SetRootCursor(index);
        return;
    }
    // The window may belong to another client and vanish at any moment, which makes the X call
    // fail; the trap is set for that error.
    XErrorTrap trap;
    XDefineCursor(gDisplay, w, gCursors[index]);
}

// The last path component, a trailing slash ignored.
std::string LastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "/home/a/" has become "/home/a" here and gives "a". A lone "/" keeps its slash and gives an
    // empty name.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One piece's action: the drop's own, adjusted by the file systems and Shift
// for an XDND drop. background is raised for another file system.
Atom AdjustedAction(Atom action, const std::string& path, const std::string& destination,
                    bool* background) {
    struct stat s, d;
    // If either path can't be examined, the two count as lying on different file systems.
    const bool same =
        stat(path.c_str(), &s) == 0 && stat(destination.c_str(), &d) == 0 && s.st_dev == d.st_dev;
    const bool shift = IsEitherKeyDown(XK_Shift_L, XK_Shift_R);
    if (same) {
        // On one file system Shift swaps copy and move; a link passes through unchanged.
        if (shift && action == XA_XdndActionMove) return XA_XdndActionCopy;
        if (shift && action == XA_XdndActionCopy) return XA_XdndActionMove;
        return action;
    }
    *background = true;
    // Between file systems a plain move turns into a copy, so the source stays. With Shift the
    // result is a move, whether the drop asked for a copy or a move.
    if (!shift && action == XA_XdndActionMove) return XA_XdndActionCopy;
    if (shift && action == XA_XdndActionCopy) return XA_XdndActionMove;
    return action;
}

// The names get their stored places, the first the index-th of the drop.
void PlaceOnDesktop(const std::vector<std::string>& names, size_t first, const std::string& desktop,
                    const Point& drop) {
    if (names.empty() || !Exists((desktop + "/.directory").c_str())) return;
    // The flag makes RefreshDesktopIcons return at once, and without the watch the writes into the
    // folder raise no events. The former value is put back at the end, because a refresh may
    // already have set it.
    const bool reloading = gDesktopReloading;
    gDesktopReloading = true;
    RemoveInotifyWatch(gDesktopWatch);
    gDesktopWatch = -1;
    const int size = DesktopIconSize > 0 ? DesktopIconSize : 48;
    for (size_t i = 0; i < names.size(); ++i) {
        // The index counts through the whole drop: with first = 3, two names take places 3 and 4.
        // Without a known work area the height is taken as 32768.
        const Point at = DroppedIconPlace(drop, static_cast<int>(first + i), size,
                                          IconVerticalSpacing > 0 ? IconVerticalSpacing : 0,
                                          IconHorizontalSpacing > 0 ? IconHorizontalSpacing : 0,
                                          gWorkArea.height > 0 ? gWorkArea.height : 1 << 15);
        SaveDesktopItemPosition(desktop.c_str(), names[i].c_str(), at.x, at.y);
    }
    if (gDesktopWatch < 0) gDesktopWatch = AddInotifyWatch(desktop.c_str(), kFolderWatchMask);
    gDesktopReloading = reloading;
}

// The quick-launch order is rewritten; dropped on the taskbar, each name
// goes beside the button under the drop point.
void PlaceInToolbar(const std::vector<std::string>& names, Window window, const Point& p) {
    UpdateToolbarSortOrder(nullptr, nullptr, -1);
    if (!window || !gTaskbar || !gDisplay) return;
    const Rect& bar = gTaskbar->CurrentRect();
    // The right and bottom edges are outside: a bar at x 0 with width 100 takes 0 to 99.
    if (p.x < bar.x || p.y < bar.y || p.x >= bar.x + static_cast<int>(bar.width) ||
        p.y >= bar.y + static_cast<int>(bar.height))
        return;
    int x = 0, y = 0;
    Window child = 0;
    {
        XErrorTrap trap;
        if (!XTranslateCoordinates(gDisplay, gRoot, gTaskbar->inner, p.x, p.y, &x, &y, &child))
            return;
    }
    int side = 0;
    ToolbarButton* target = FindToolbarDropTarget(nullptr, gTaskbar->inner, Point{x, y}, &side);
    // Side 0 names neither side of the button, so the order stays as rewritten above.
    if (!target || side == 0) return;
    for (const std::string& n : names) UpdateToolbarSortOrder(n.c_str(), target, side);
}

// Starts the item's command with the files or URLs the field codes take.
void StartWith(const MenuItem* item, const char* file, const char* url, const List<char>* files,
               const List<char>* urls) {
    if (!item || !item->exec) return;
    ZorExecArgs args;
    args.file = file;
    args.url = url;
    args.files = files;
    args.urls = urls;
    args.desktopFile = item->desktopFile;
    args.name = item->name;
    char* command = ExpandExecFormatString(item->exec, &args);
    if (!command) return;
    ExecCommand(command, item->workDir && *item->workDir ? item->workDir : nullptr, false, false);
    // The expanded command is a new buffer that belongs to this function.
    delete[] command;
}

// The list gets its own copy, which FreeStringList releases later. Inserting at the head reverses
// the order: a, b, c are stored as c, b, a.
void PushHead(List<char>* list, const std::string& s) { list->InsertHead(ZorStrDup(s.c_str())); }

// One drop into a folder, piece after piece. A piece whose copy or move
// runs as a child waits for the child reaper; the next piece, the icons
// and the drop's end follow when it reports the child's end.
struct DropJob {
    std::vector<std::string> pieces;
    // Index of the piece to take next. It is advanced before the piece is worked on, so a resumed
    // job goes on behind the one that waited.
    size_t next = 0;
    Atom action = None;
    Window window = 0, source = 0;
    std::string dest, desktop, toolbar, trash, home, documents, itemFile, workDir, locale;
    bool intoDesktop = false, intoToolbar = false, intoTrash = false, adjust = false;
    Point drop{0, 0};
    // Set as soon as one piece succeeds; failures of other pieces don't reset it.
    bool done = false;
    // toPlace holds bare names for the icon places and the toolbar order, failed holds whole paths
    // for the error box.
    std::vector<std::string> toPlace, failed;
    List<char> fopsCopy, fopsMove;
    int overwrite = 0;  // the one answer for existing targets (see DropPiece)
    DropPiece waiting;  // the piece whose child runs
    std::string waitingName;
    ~DropJob() {
        for (List<char>* list : {&fopsCopy, &fopsMove}) FreeStringList(list);
    }
};

// Owns the running jobs. Each job has its own heap object, so the raw pointer given to WatchChild
// stays good while other jobs come and go.
std::list<std::unique_ptr<DropJob>> gDropJobs;

int RunDropJob(DropJob* job);

void Conclude(DropJob* job, DropPiece& op, const std::string& name, DropOutcome outcome) {
    switch (outcome) {
        case DropOutcome::Skipped:
        case DropOutcome::Failed:
        case DropOutcome::Running:
            // Nothing is recorded for these; the callers add a failed path to the list themselves.
            break;
        case DropOutcome::Done:
            job->done = true;
            job->toPlace.push_back(op.placedName.empty() ? name : op.placedName);
            break;
        case DropOutcome::Listed:
            job->done = true;
            job->toPlace.push_back(name);
            break;
        case DropOutcome::Check: {
            struct stat t;
            // Tells whether the source is a link now. For a link it is enough that the target name
            // exists, wherever it leads; otherwise the target is followed and must lead to
            // something. A source that has been moved away counts as no link.
            const bool isLink = lstat(op.path.c_str(), &t) == 0 && S_ISLNK(t.st_mode);
            const bool there =
                isLink ? lstat(op.target.c_str(), &t) == 0 : stat(op.target.c_str(), &t) == 0;
            if (!there) {
                job->failed.push_back(op.path);
            } else {
                job->done = true;
                job->toPlace.push_back(op.placedName.empty() ? name : op.placedName);
            }
            break;
        }
    }
}

void OnDropChildEnd(pid_t, int status, void* data) {
    auto* job = static_cast<DropJob*>(data);
    // The piece chose beforehand how to be judged after its child; only a trash copy looks at the
    // exit status here.
    DropOutcome outcome = job->waiting.afterChild;
    if (job->waiting.trashCopy) {
        outcome = DropTrashCopyEnded(job->waiting, status);
        if (outcome == DropOutcome::Running) {
            // The trash copy can go on with a further child. The job then keeps waiting with the
            // same callback, and if that child can't be watched the piece is judged at once.
            if (WatchChild(job->waiting.child, OnDropChildEnd, job)) return;
            outcome = job->waiting.afterChild;
        }
        if (outcome == DropOutcome::Failed) job->failed.push_back(job->waiting.path);
    }
    Conclude(job, job->waiting, job->waitingName, outcome);
    // This may finish and delete the job, so nothing may use the pointer afterwards.
    RunDropJob(job);
}

// One box for all the failed names of a drop: the first ones, and how many
// more there were.
void ReportFailures(const DropJob& job) {
    if (job.failed.empty()) return;
    // Each name is cut to what a box can show: the box is as wide as its text.
    auto shortened = [](const std::string& name) {
        constexpr size_t kMax = 80;
        // A name of 200 bytes becomes 38 + 3 + 38 = 79 bytes, with both its start and its end
        // kept; up to 80 bytes it stays whole.
        return name.size() <= kMax ? name
                                   : name.substr(0, 38) + "..." + name.substr(name.size() - 38);
    };
    std::string names;
    for (size_t i = 0; i < job.failed.size() && i < kListedFailures; ++i)
        names += (i ? ", " : "") + shortened(job.failed[i]);
    // With two names more than the box lists, the text ends in "(+2)".
    if (job.failed.size() > kListedFailures)
        names += " (+" + std::to_string(job.failed.size() - kListedFailures) + ")";
    char message[9000];
    FormatDropMessage(message, sizeof message,
                      GetZorWMMessage(25, "Can't drop %s to %s. Check permissions."), names.c_str(),
                      job.dest.c_str());
    ShowErrorDialog(message);
}

void FinishDropJob(DropJob* job) {
    // The copies and the moves each get one helper run for all their paths; an empty list starts
    // nothing.
    for (List<char>* list : {&job->fopsCopy, &job->fopsMove}) {
        if (!list->count) continue;
        std::vector<const char*> argv = {"rid-ivod", job->intoTrash           ? "--trash"
                                                     : list == &job->fopsCopy ? "--copy"
                                                                              : "--move"};
        for (ListNode<char>* n = list->head; n; n = n->next) argv.push_back(n->item);
        // argv holds bare pointers, so this string needs a name and must live until ExecArgv has
        // been called.
        const std::string slash = job->dest + "/";
        if (!job->intoTrash) argv.push_back(slash.c_str());
        argv.push_back(nullptr);
        ExecArgv(argv.data(), nullptr, false, false);
    }
    if (job->done) {
        if (job->intoDesktop) {
            // Counting from 0 gives a name that was placed before its copy ran the same index
            // again.
            PlaceOnDesktop(job->toPlace, 0, job->desktop, job->drop);
            // The folder's watch was away while the names were placed: the
            // icons come now.
            RefreshDesktopIcons(false);
        }
        if (job->intoTrash) DesktopUpdateTrashIcon();
        if (job->intoToolbar) PlaceInToolbar(job->toPlace, job->window, job->drop);
    }
    ReportFailures(*job);
    bool others = false;
    // This job is still in the list while it finishes, so it is left out. The busy cursor stays as
    // long as another job is at work.
    for (const auto& j : gDropJobs) others = others || (j.get() != job);
    if (!others)
        for (Window w : {gRoot, job->source, job->window}) SetCursorOn(w, kArrowCursor);
}

// The path of a piece, or "" for one that is refused.
std::string PathOf(const DropJob& job, const std::string& piece) {
    // C functions stop at a NUL, so the path checked and the path used could differ.
    if (piece.find('\0') != std::string::npos) return "";
    std::string path = DropPiecePath(piece, 0, job.locale.c_str(), Exists);
    return path.empty() || DropSourceRefused(path, job.dest) ? "" : path;
}

// When several names of a drop are there already, one question for all of
// them: "Yes" overwrites them, "No" keeps them.
void AskOverwriteOnce(DropJob* job) {
    // With the helper program or the trash as destination no common answer is asked for, and
    // overwrite stays 0.
    if (gHaveFops || job->intoTrash) return;
    size_t existing = 0;
    struct stat st;
    for (const std::string& piece : job->pieces) {
        const std::string path = PathOf(*job, piece);
        if (path.empty()) continue;
        const std::string target = job->dest + "/" + LastComponent(path);
        // A piece dropped into the folder it already lies in doesn't count. lstat also finds links
        // that lead nowhere, on both sides.
        if (path != target && lstat(target.c_str(), &st) == 0 && lstat(path.c_str(), &st) == 0)
            ++existing;
    }
    // With a single name already there, overwrite stays 0, which means that no common answer was
    // given.
    if (existing < 2) return;
    char text[4600];
    std::snprintf(text, sizeof text, "%zu names are already in '%s'. Overwrite them all?", existing,
                  job->dest.c_str());
    SetRootCursor(kArrowCursor);
    // Result 0 of the dialog is the "Yes" and becomes 1; every other result becomes -1 and keeps
    // the existing names.
    job->overwrite = AskConfirmDialog(text, nullptr, nullptr, -1, 3) == 0 ? 1 : -1;
}

// Works through the pieces until one waits for its child (-1) or all are
// done; then the job goes and the result is whether anything was done.
int RunDropJob(DropJob* job) {
    while (job->next < job->pieces.size()) {
        const std::string piece = job->pieces[job->next++];
        std::string path = piece.find('\0') == std::string::npos
                               ? DropPiecePath(piece, 0, job->locale.c_str(), Exists)
                               : std::string();
        if (path.empty()) {
            std::string shown = piece;
            // The log's %s would end at the first NUL, so each one is shown as a question mark.
            for (char& c : shown)
                if (c == '\0') c = '?';
            LogMessage("URL '%s' isn't available!", shown.c_str());
            continue;
        }
        const std::string name = LastComponent(path);
        const std::string target = job->dest + "/" + name;
        if (DropSourceRefused(path, job->dest)) {
            LogMessage("Can't drop '%s' into '%s': it holds the destination", path.c_str(),
                       job->dest.c_str());
            continue;
        }
        DropPiece op;
        op.path = path;
        op.destination = job->dest;
        op.target = target;
        op.workDir = job->workDir;
        op.overwrite = job->overwrite;
        const std::string& dest = job->dest;
        // These pieces are left where they are, yet the outcome stays Check: "/d/a" dropped into
        // "/d" has the target "/d/a", which exists, so Conclude counts it as done and it gets a
        // place at the drop point.
        bool operate = !(path == job->itemFile || path == target || path == dest ||
                         (Contains(path, "/myhome.desktop") && dest == job->home) ||
                         (Contains(path, "/mydoc.desktop") && dest == job->documents) ||
                         Contains(path, "/mycomp.desktop"));
        struct stat st;
        // lstat accepts a link that leads nowhere, since the link itself can be copied or moved.
        if (operate && lstat(path.c_str(), &st) != 0) {
            LogMessage("URL '%s' isn't available!", path.c_str());
            operate = false;
        }
        DropOutcome outcome = DropOutcome::Check;
        if (operate) {
            // Each piece starts from the drop's own action.
            bool background = false;
            Atom pieceAction =
                job->adjust ? AdjustedAction(job->action, path, dest, &background) : job->action;
            op.background = background;
            op.intoDesktopOrToolbar = job->intoDesktop || job->intoToolbar;
            op.intoTrash = job->intoTrash;
            // The slash is part of the comparison: with the trash at "/t", "/t/a" matches and
            // "/tx/a" doesn't. An empty trash path is ruled out first, because "/" alone would
            // match every absolute path.
            op.fromTrash = !job->trash.empty() &&
                           path.compare(0, job->trash.size() + 1, job->trash + "/") == 0;
            if (gHaveFops &&
                (pieceAction == XA_XdndActionCopy || pieceAction == XA_XdndActionMove)) {
                // The path is only collected here; FinishDropJob passes it on. Listed makes
                // Conclude count it as done at once. Links never go this way.
                PushHead(pieceAction == XA_XdndActionCopy ? &job->fopsCopy : &job->fopsMove, path);
                outcome = DropOutcome::Listed;
            } else if (pieceAction == XA_XdndActionCopy) {
                outcome = DropCopy(op);
            } else if (pieceAction == XA_XdndActionMove) {
                outcome = DropMove(op);
            } else if (pieceAction == XA_XdndActionLink) {
                outcome = DropLink(op);
            } else {
                outcome = DropOutcome::Skipped;
            }
        }
        if (outcome == DropOutcome::Failed) job->failed.push_back(path);
        // The place index is the number of names finished so far, the same one this name gets when
        // Conclude appends it.
        if (outcome == DropOutcome::Running) {
            // Its place is stored before the name appears, so that an icon
            // made while the copy runs comes at the drop point too.
            if (job->intoDesktop)
                PlaceOnDesktop({op.placedName.empty() ? name : op.placedName}, job->toPlace.size(),
                               job->desktop, job->drop);
            // The piece is copied into the job because op ends with this round of the loop, while
            // the callback needs it later.
            job->waiting = op;
            job->waitingName = name;
            // From here the callback drives the job. If the child can't be watched, the loop goes
            // on and judges the piece right away.
            if (WatchChild(op.child, OnDropChildEnd, job)) return -1;
            outcome = op.afterChild;
        }
        Conclude(job, op, name, outcome);
    }
    FinishDropJob(job);
    // Read before the next line destroys the job.
    const int done = job->done ? 1 : 0;
    gDropJobs.remove_if([job](const std::unique_ptr<DropJob>& j) { return j.get() == job; });
    return done;
}

// The pieces for an application entry (kinds 1 to 4): started with the
// files or URLs; nothing waits.
bool DropOnEntry(const std::vector<std::string>& pieces, int kind, MenuItem* item,
                 const char* locale) {
    const std::string itemFile = item && item->desktopFile ? item->desktopFile : "";
    bool done = false;
    List<char> files, urls;
    for (const std::string& piece : pieces) {
        const std::string path = piece.find('\0') == std::string::npos
                                     ? DropPiecePath(piece, kind, locale, Exists)
                                     : std::string();
        if (path.empty()) {
            LogMessage("URL '%s' isn't available!", piece.c_str());
            continue;
        }
        // The second test compares from the sixth character on, so "file:/a/b" matches the entry
        // file "/a/b". An entry dropped on itself is not passed to its own command.
        const bool isItemFile =
            !itemFile.empty() &&
            (path == itemFile ||
             (path.size() > 5 && path.compare(5, std::string::npos, itemFile) == 0));
        // Kinds 2 and 4 gather all pieces for one start after the loop, the others start the
        // command once per piece: three files mean three starts for kind 1 and one for kind 2.
        if (kind == 2 || kind == 4) {
            if (!isItemFile) PushHead(kind == 2 ? &files : &urls, path);
            continue;
        }
        if (!item || isItemFile) continue;
        if (kind == 1)
            StartWith(item, path.c_str(), nullptr, nullptr, nullptr);
        else
            StartWith(item, nullptr, path.c_str(), nullptr, nullptr);
        done = true;
    }
    if (kind == 4 && urls.count) {
        StartWith(item, nullptr, nullptr, nullptr, &urls);
        done = true;
    }
    if (kind == 2 && files.count) {
        StartWith(item, nullptr, nullptr, &files, nullptr);
        done = true;
    }
    // The lists own their strings and are freed only after StartWith has built and started the
    // command.
    for (List<char>* list : {&files, &urls}) FreeStringList(list);
    return done;
}

}  // namespace

// A job stays listed until its last piece is concluded, so this is also true while one waits for
// its child.
bool DropJobsRunning() { return !gDropJobs.empty(); }

bool DropUris(std::string text, Atom action, Window window, const char* destination, MenuItem* item,
              bool ask, bool noMenu) {
    if (action == None || action == XA_XdndActionPrivate) {
        LogMessage("None or private xdnd action %d", static_cast<int>(action));
        return false;
    }
    if (!destination || !Exists(destination)) {
        LogMessage("Wrong xdnd target dir '%s'", destination ? destination : "(null)");
        return false;
    }
    // The copy is made before the menu's drop is cleared below, so dest doesn't depend on the
    // caller's string.
    const std::string dest = destination;
    const int kind = GetMenuItemFileArgKind(item);
    // Only a drop into a folder other than the trash is put to the user. True means that the drop
    // is kept for later; DndMenu::ExecFunction comes back with noMenu set, so the question isn't
    // repeated.
    if (!noMenu && (ask || action == XA_XdndActionAsk) && gDndMenu && kind == 0 &&
        !IsTrashMenuItem(item)) {
        HideAllMenus(false, false);
        HideAllTooltips();
        Point at;
        int gravity = 0;
        gDndMenu->CalcPopupPosition(&at, gDndDropPoint, &gravity);
        gDndMenu->SetDrop(text, action, window, destination, item, ask ? 1 : 0);
        gDndMenu->Show(at.x, at.y, gravity);
        return true;
    }

    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        // The last line needs no line end. "a\r\nb" gives "a" and "b", since the empty stretch
        // between \r and \n is skipped.
        if (end == std::string::npos) end = text.size();
        if (end > pos) pieces.push_back(text.substr(pos, end - pos));
        pos = end + 1;
        // One piece above the limit is enough to refuse the drop, so a huge text isn't split to
        // its end.
        if (pieces.size() > kMaxDropNames) break;
    }
    if (gDndMenu) gDndMenu->ClearDrop();
    if (pieces.size() > kMaxDropNames) {
        LogMessage("A drop of more than %zu names is refused", kMaxDropNames);
        return false;
    }
    // With a null argument setlocale only reports the current setting.
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    if (kind != 0) {
        for (Window w : {gRoot, gDndSource, window}) SetCursorOn(w, kBusyCursor);
        const bool done = DropOnEntry(pieces, kind, item, locale);
        // A folder job that still runs keeps the busy cursor.
        if (gDropJobs.empty())
            for (Window w : {gRoot, gDndSource, window}) SetCursorOn(w, kArrowCursor);
        return done;
    }

    auto owned = std::make_unique<DropJob>();
    // The plain pointer is taken before ownership moves into gDropJobs.
    DropJob* job = owned.get();
    job->pieces = std::move(pieces);
    job->action = action;
    job->window = window;
    // Kept in the job because gDndSource may name another window by the time a waiting job ends.
    job->source = gDndSource;
    job->dest = dest;
    job->desktop = Dir(ZOR_DIR_DESKTOP);
    job->toolbar = Dir(ZOR_DIR_TOOLBAR);
    job->trash = Dir(ZOR_DIR_TRASH);
    job->home = Dir(ZOR_DIR_HOME);
    job->documents = Dir(ZOR_DIR_DOCUMENTS);
    job->itemFile = item && item->desktopFile ? item->desktopFile : "";
    job->workDir = item && item->workDir ? item->workDir : "";
    job->locale = locale ? locale : "";
    job->intoDesktop = dest == job->desktop;
    job->intoToolbar = dest == job->toolbar;
    job->intoTrash = dest == job->trash;
    // The rule for file systems and Shift applies only where the drop asked and no menu choice was
    // made; an action picked in the menu is carried out as it is.
    job->adjust = ask && !noMenu;
    job->drop = gDndDropPoint;
    gDropJobs.push_back(std::move(owned));
    AskOverwriteOnce(job);
    // Set after the question, which puts the root's cursor back to the arrow.
    for (Window w : {gRoot, job->source, window}) SetCursorOn(w, kBusyCursor);
    // A job that waits for a child works on: something is being done.
    return RunDropJob(job) != 0;
}
