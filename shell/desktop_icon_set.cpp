// The set of desktop icons: one icon per desktop record with the picture
// its file calls for, placed on the icon grid of the work area, snapped
// after drops, lined up or ordered on request, and the trash picture.
#include "shell/desktop_icon_set.h"

#include <X11/extensions/Xrandr.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "config/folder_loaders.h"
#include "config/menu_item.h"
#include "config/variables.h"
#include "core/function_numbers.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/screens.h"
#include "core/timer.h"
#include "shell/desktop_icon.h"
#include "shell/menu.h"
#include "shell/quick_launch.h"
#include "shell/taskbar.h"
#include "widgets/default_icons.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/pixmap_ops.h"
#include "widgets/preset_colors.h"
#include "wm/desktop.h"
#include "wm/ewmh_root.h"
#include "zorcore/dirs.h"
#include "zorcore/icon_theme.h"
#include "zorcore/mime.h"
#include "zorcore/session.h"

time_t gTrashFolderMtime = 0;
// Borrowed from the desktop's icon list, which holds the icon. DeleteIcon and DeleteIcons reset it
// so that it does not outlive the icon.
Icon* gTrashIcon = nullptr;

namespace {

// Computed from the settings on each call, so a changed icon size or spacing applies at the next
// placement.
int CellW() { return DesktopIconSize + IconHorizontalSpacing; }
int CellH() { return DesktopIconSize + IconVerticalSpacing; }
// Rows of the grid; a work area lower than one cell still has one row.
int Rows() { return std::max(1, static_cast<int>(gWorkArea.height) / std::max(1, CellH())); }

bool EndsWith(const char* s, const char* tail) {
    if (!s) return false;
    const size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && std::strcmp(s + n - m, tail) == 0;
}

// The length test demands something before the extension: a bare ".desktop" has exactly 8
// characters and does not count.
bool IsDesktopEntryPath(const char* p) {
    return p && std::strlen(p) > 8 && EndsWith(p, ".desktop");
}

// Takes a reference on a shared picture, so that its holder can release it like one it loaded
// itself.
MzImage* Ref(MzImage* image) {
    if (image) ++image->refCount;
    return image;
}

MzImage* Load(const char* name, const char* context, bool copy) {
    return LoadIconImage(name, gTimer, DesktopIconSize, context && *context ? context : nullptr,
                         copy);
}

// The picture of a record's file: by its kind or its MIME type.
MzImage* ImageForFile(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return nullptr;
    // Folders are tested first because they normally carry the execute bit too and would otherwise
    // get the picture of a program.
    if (S_ISDIR(st.st_mode)) {
        MzImage* i = Load("folder", "Places", false);
        return i ? i : Ref(gFolderLargeIcon);
    }
    if (st.st_mode & S_IXUSR) return Load("application-x-executable", "MimeTypes", false);
    if (EndsWith(path, ".desktop")) return Load("system-run", "Actions", false);
    const char* base = std::strrchr(path, '/');
    const char* mime = xdg_mime_get_mime_type_from_file_name(base ? base + 1 : path);
    // The name alone is tried first; the file itself is consulted only when the name tells
    // nothing.
    if (!mime || !std::strcmp(mime, xdg_mime_type_unknown))
        mime = xdg_mime_get_mime_type_for_file(path, &st);
    if (!mime || !std::strcmp(mime, xdg_mime_type_unknown)) return nullptr;
    char file[4096];
    if (!GetMimeTypeIconPath(mime, file, sizeof file) || !*file) return nullptr;
    return CreateImageFromFile(file, gTimer, DesktopIconSize, false);
}

// A copy with its own pixmap and mask (loaded pictures are shared).
MzImage* PrivateCopy(const MzImage* image) {
    // Null means no copy could be made, and the caller then keeps the picture it has.
    if (!image || !image->pixmap || image->width < 1 || image->height < 1 || !gDisplay)
        return nullptr;
    const unsigned w = static_cast<unsigned>(image->width),
                   h = static_cast<unsigned>(image->height);
    Pixmap p = XCreatePixmap(gDisplay, gRoot, w, h, static_cast<unsigned>(gDepth));
    XCopyArea(gDisplay, image->pixmap, p, gGC, 0, 0, w, h, 0, 0);
    auto* copy = new MzImage(p, CreateCopyGC(p), ImageSize{image->width, image->height});
    if (image->mask) {
        Pixmap m = XCreatePixmap(gDisplay, gRoot, w, h, 1);
        // A GC serves only drawables of the depth it was made for, so the one-bit mask needs its
        // own instead of gGC.
        GC mgc = CreateCopyGC(m);
        XCopyArea(gDisplay, image->mask, m, mgc, 0, 0, w, h, 0, 0);
        XFreeGC(gDisplay, mgc);
        copy->SetMask(m);
    }
    return copy;
}

// Draws into the picture's own pixmap, at the lower left corner: a 16 pixel high emblem on a 48
// pixel high picture starts at y = 32. A null picture is skipped, which covers icons without a
// second picture.
void AddEmblem(MzImage* image) {
    if (!image || !gDesktopLinkEmblem || !gDesktopLinkEmblemGC) return;
    GC gc = gDesktopLinkEmblemGC;
    image->DrawImage(gDesktopLinkEmblem, 0, image->height - gDesktopLinkEmblem->height, &gc);
}

bool IsLink(const char* path) {
    struct stat st;
    return path && lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

// Limits one snapped coordinate to the work area.
int32_t Fit(int32_t v, int32_t extent, int32_t cell) {
    // The order matters: when the area is smaller than a cell, the first step gives a negative
    // value and the second brings it back to 0.
    if (v > extent - cell) v = extent - cell;
    return std::max<int32_t>(v, 0);
}

// Rounds to the nearest multiple of the cell, with an exact half going down: for a cell of 100,
// 150 becomes 100 and 151 becomes 200. The cell must not be 0.
int32_t Snap(int32_t v, int32_t cell) {
    const int32_t r = v % cell;
    return r > cell / 2 ? v - r + cell : v - r;
}

}  // namespace

// Picks the icon's pictures in falling order of preference: the record's own icon, one for the
// type of its file, then the built-in default. Only the trash gets a second picture, for its full
// state.
void LoadIconPictures(Icon* icon) {
    MenuItem* r = icon->GetMenuItem();
    if (!r) return;
    if (!gIconTheme) gIconTheme = ZorIconTheme::current(false);
    const char* path = r->desktopFile;
    const bool entry = IsDesktopEntryPath(path);
    MzImage* base = nullptr;
    MzImage* full = nullptr;
    const bool trash = IsTrashMenuItem(r);
    struct stat lst, st;
    // lstat sees the link itself and stat its target, so success of the first and failure of the
    // second means a dangling link.
    const bool broken =
        path && lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode) && stat(path, &st) != 0;
    if (broken) {
        // A link to nothing shows the default picture.
    } else if (r->icon && *r->icon) {
        // The trash ignores the icon name in the record. Each state falls back from the theme to
        // an XPM and then to the large folder picture.
        if (trash) {
            base = Load("user-trash", "Places", false);
            if (!base) base = Load("RecycleBinEmpty.xpm", nullptr, false);
            if (!base) base = Ref(gFolderLargeIcon);
            full = Load("user-trash-full", "Status", false);
            if (!full) full = Load("RecycleBinFull.xpm", nullptr, false);
            if (!full) full = Ref(gFolderLargeIcon);
        } else {
            base = Load(r->icon, r->iconContext, entry);
        }
    }
    if (!base && !broken) base = ImageForFile(path);
    // Sizes from 32 up use the large default. It is shared, hence the added reference.
    if (!base) base = Ref(DesktopIconSize > 31 ? gDefaultLargeIcon : gDefaultSmallIcon);
    if (entry || IsLink(path)) {
        // The emblem goes on private copies: loaded pictures are shared.
        for (MzImage** image : {&base, &full}) {
            if (!*image) continue;
            MzImage* copy = PrivateCopy(*image);
            if (!copy) continue;
            // The icon now holds the copy, so the reference to the shared picture is given back.
            ReleaseImage(*image);
            *image = copy;
        }
        AddEmblem(base);
        AddEmblem(full);
    }
    icon->SetPictures(base, full);
    // The state can be chosen only after both pictures are set.
    if (trash) icon->SetImage(!ZorTrash::isEmpty());
}

// Makes icons for the whole record list, or for one record added later when only is given. Returns
// whether any icon was made.
bool Desktop::CreateIcons(MenuItem* only) {
    // Icons are windows: without a display there are none.
    if (!UseDesktop || !gDesktopItems || !gDisplay || !gIconContext) {
        // Set even without icons: the desktop has then been dealt with. SaveIconPositions also
        // tests the icon count, so it writes nothing in this case.
        iconsCreated = true;
        return false;
    }
    if (!gIconTheme) gIconTheme = ZorIconTheme::current(false);
    bool made = false;
    for (MenuItem* r = only ? only : gDesktopItems; r; r = only ? nullptr : r->next) {
        if (r->function == 0) continue;
        const char* path = r->desktopFile;
        const bool entry = IsDesktopEntryPath(path);
        const bool trash = IsTrashMenuItem(r);
        auto* icon = new Icon;
        // A record counts as a function only if it has no command text; the kind set from this
        // decides how Icon::RunOpen starts it.
        const bool isFunction =
            (!r->exec || !*r->exec) && r->function != 0 && r->function != kMenuItemCommand;
        int32_t kind = isFunction ? kIconFunction : entry ? kIconDesktopEntry : kIconCommand;
        // The pictures are loaded when the icon first shows on the screen.
        icon->Init(r->x, r->y, nullptr, r->name, isFunction ? nullptr : r->exec,
                   isFunction ? r->function : 0, kind, r);
        if (trash) gTrashIcon = icon;
        icons.InsertTail(icon);
        struct stat st;
        // stat follows links, so a link to a folder accepts drops like the folder itself, while a
        // dangling link does not.
        if (path && stat(path, &st) == 0 &&
            (std::strstr(path, "myhome.desktop") || std::strstr(path, "mydoc.desktop") || trash ||
             GetMenuItemFileArgKind(r) != 0 || S_ISDIR(st.st_mode)))
            icon->xdndAware = true;
        made = true;
    }
    // Needs the finished list, since it searches it for the trash icon.
    UpdateTrashIcon();
    iconsCreated = true;
    return made;
}

// The selection, the menu and the trash pointer refer to icons in the list, so they let go before
// it is cleared.
void Desktop::DeleteIcons() {
    gSelectedIcons.Clear(false, false);
    if (gIconMenu) gIconMenu->icon = nullptr;
    gTrashIcon = nullptr;
    icons.Clear(true, false);
}

// Either argument may be null, to remove just the icon or just the record. The icon goes first
// because it refers to the record.
void Desktop::DeleteIcon(Icon* icon, MenuItem* record) {
    if (icon) {
        icons.Remove(icon);
        if (gIconMenu && gIconMenu->icon == icon) gIconMenu->icon = nullptr;
        if (gTrashIcon == icon) gTrashIcon = nullptr;
        delete icon;
    }
    if (!record) return;
    // Walking the links rather than the records lets the head be removed like any other. A record
    // that is not in the list is left untouched.
    for (MenuItem** link = &gDesktopItems; *link; link = &(*link)->next) {
        if (*link != record) continue;
        *link = record->next;
        FreeMenuItemStrings(record);
        // Static records were not allocated one by one, so only their strings are freed.
        if (!(record->flags & MI_STATIC)) delete record;
        return;
    }
}

void Desktop::UpdateTrashIcon() {
    Icon* trash = nullptr;
    for (ListNode<Icon>* n = icons.head; n && !trash; n = n->next)
        if (n->item && IsTrashMenuItem(n->item->GetMenuItem())) trash = n->item;
    const char* folder = GetZorDir(ZOR_DIR_TRASH);
    struct stat st;
    // If the trash folder cannot be examined, the current time stands in for its modification
    // time.
    const time_t now = folder && stat(folder, &st) == 0 ? st.st_mtime : time(nullptr);
    if (!trash) {
        gTrashFolderMtime = now;
        return;
    }
    const bool full = !ZorTrash::isEmpty();
    // Nothing is redrawn while the picture already matches the state of the trash.
    if (full == trash->ShowsFullImage()) return;
    trash->SetImage(full);
    if (UseTaskbar && gTaskbar) UpdateToolbarTrashIcon();
    gTrashFolderMtime = now;
}

void Desktop::RedrawIcons() {
    for (ListNode<Icon>* n = icons.head; n; n = n->next)
        if (n->item) n->item->Draw(n->item->IsSelected(), true);
}

// Turns every stored position into pixels and moves the icons there. The results are written back
// to stored, so later saves and alignments work with pixels instead of placeholders.
void Desktop::RepositionIcons() {
    // Must come first, so that the layout below works on coordinates that suit the turned screen.
    if (gRandrRotation != gPrevRandrRotation) RotateIconPositions();
    const int rows = Rows();
    int k = 0;
    for (ListNode<Icon>* n = icons.head; n; n = n->next, ++k) {
        Icon* icon = n->item;
        if (!icon) continue;
        int32_t x = icon->stored.x, y = icon->stored.y;
        // An unset coordinate takes the slot of the icon's place in the list, column by column:
        // with 8 rows, icon 10 goes to column 1, row 2. Each axis is handled separately.
        if (x == -1) x = CellW() * (k / rows);
        if (y == -1) y = CellH() * (k % rows);
        // A grid reference becomes the pixel start of its cell: the base plus 3 means three cell
        // widths from the left.
        if (x >= kMenuItemGridBase) x = CellW() * (x - kMenuItemGridBase);
        if (y >= kMenuItemGridBase) y = CellH() * (y - kMenuItemGridBase);
        icon->stored.x = x;
        icon->stored.y = y;
        icon->PlaceAtStored();
        // Only icons that are new, moved or mapped again need drawing.
        if (icon->drawnState < 0) icon->Draw(icon->IsSelected(), true);
    }
}

void Desktop::RotateIconPositions() {
    // Masks are used because a RandR rotation value can also carry reflection bits.
    auto quarter = [](unsigned r) { return (r & (RR_Rotate_90 | RR_Rotate_270)) != 0; };
    // A half turn keeps width and height, so only a change between upright and sideways swaps the
    // axes: (200, 50) becomes (50, 200).
    if (quarter(gRandrRotation) == quarter(gPrevRandrRotation)) return;
    for (ListNode<Icon>* n = icons.head; n; n = n->next) {
        Icon* i = n->item;
        if (!i || i->stored.x < 0 || i->stored.y < 0 || i->stored.x >= kMenuItemGridBase) continue;
        std::swap(i->stored.x, i->stored.y);
    }
}

// Moves the stored position to the nearest cell, or to a free neighbour if another icon has that
// cell. Only the numbers change here.
void Desktop::AlignIcon(Icon* icon) {
    if (!icon) return;
    const int cw = CellW(), ch = CellH();
    const int32_t W = static_cast<int32_t>(gWorkArea.width),
                  H = static_cast<int32_t>(gWorkArea.height);
    const int32_t sx = Fit(Snap(icon->stored.x, cw), W, cw);
    const int32_t sy = Fit(Snap(icon->stored.y, ch), H, ch);
    // Compares exact coordinates, so an icon standing off the grid does not block a cell.
    auto taken = [&](int32_t x, int32_t y) {
        for (ListNode<Icon>* n = icons.head; n; n = n->next)
            if (n->item && n->item != icon && n->item->stored.x == x && n->item->stored.y == y)
                return true;
        return false;
    };
    int32_t rx = sx, ry = sy;
    if (taken(sx, sy)) {
        // Neighbours are tried in this order, right and below first, and the first free one wins.
        static const int kOrder[8][2] = {{1, 0},  {0, 1},  {1, 1},   {0, -1},
                                         {1, -1}, {-1, 0}, {-1, -1}, {-1, 1}};
        bool found = false;
        for (const auto& d : kOrder) {
            // At an edge the limit can push a neighbour back onto the starting cell; that one is
            // known to be taken, so the search moves on.
            const int32_t nx = Fit(sx + d[0] * cw, W, cw), ny = Fit(sy + d[1] * ch, H, ch);
            if (!taken(nx, ny)) {
                rx = nx;
                ry = ny;
                found = true;
                break;
            }
        }
        // With all eight neighbours taken, the icon keeps its unsnapped position.
        if (!found) {
            rx = icon->stored.x;
            ry = icon->stored.y;
        }
    }
    icon->stored.x = rx;
    icon->stored.y = ry;
    // The caller moves the icon to its new box (Icon::PlaceAtStored).
}

// Icons are handled in list order, so each one gives way to those already aligned before it.
void Desktop::LineupIcons() {
    for (ListNode<Icon>* n = icons.head; n; n = n->next) {
        if (!n->item) continue;
        AlignIcon(n->item);
        n->item->PlaceAtStored();
    }
    RedrawIcons();
}

// Ignores the old positions and fills the grid by list order, top to bottom and then left to
// right: with 5 rows, icon 7 lands in column 1, row 2. Columns starting past the right edge are
// drawn back to the last full cell.
void Desktop::OrderIcons() {
    const int rows = Rows(), cw = CellW(), ch = CellH();
    const int32_t W = static_cast<int32_t>(gWorkArea.width),
                  H = static_cast<int32_t>(gWorkArea.height);
    int k = 0;
    for (ListNode<Icon>* n = icons.head; n; n = n->next, ++k) {
        if (!n->item) continue;
        int32_t x = cw * (k / rows), y = ch * (k % rows);
        if (x >= W) x = W - cw;
        if (y >= H) y = H - ch;
        n->item->stored.x = x;
        n->item->stored.y = y;
        n->item->PlaceAtStored();
    }
    RedrawIcons();
}

// The two diagonals cut the screen into four triangles: 0 is the bottom, 1 the top, 2 the left and
// 3 the right. On a 1920 by 1080 screen, (100, 540) gives c = 56 and d = 1023, and 540 lies
// between them, so the result is 2.
int Desktop::ScreenTriangle(const Point& p) const {
    const double W = gScreenRect.width > 0 ? gScreenRect.width - 1.0 : 0.0;
    const double H = gScreenRect.height > 0 ? gScreenRect.height - 1.0 : 0.0;
    // Also keeps the divisions below from dividing by zero.
    if (W <= 0 || H <= 0) return 0;
    // Where the falling and the rising diagonal cross the point's row; c and d below are the same
    // for its column.
    const int a = static_cast<int>(W / H * p.y), b = static_cast<int>(W) - a;
    if (b < p.x && p.x < a) return 0;
    if (a < p.x && p.x < b) return 1;
    const int c = static_cast<int>(H / W * p.x), d = static_cast<int>(H) - c;
    if (c < p.y && p.y < d) return 2;
    if (d < p.y && p.y < c) return 3;
    // Points exactly on a diagonal fail the strict tests and count as bottom.
    return 0;
}

// Matches the icon's main window only, not its drag window.
Icon* Desktop::FindIconByWindow(Window w) const {
    for (ListNode<Icon>* n = icons.head; n; n = n->next)
        if (n->item && n->item->window == w) return n->item;
    return nullptr;
}

// Null stands for the whole desktop list; otherwise the given records are placed around the icons
// already there.
void DesktopLoadIconPositions(MenuItem* items) { gDesktop.LoadIconPositions(items); }
namespace {
// The folder loader gives the desktop items their positions through its hook.
[[maybe_unused]] const bool kLoadIconPositionsHookSet =
    (gLoadIconPositionsHook = DesktopLoadIconPositions, true);
}  // namespace
// The argument is ignored, and passing false keeps stored positions of files that have no icon
// now.
void DesktopSaveIconPositions(int) { gDesktop.SaveIconPositions(false); }
void DesktopDeleteIcons() { gDesktop.DeleteIcons(); }
void IconLoadImages() { Icon::LoadImages(); }
void DesktopCreateIcons() { gDesktop.CreateIcons(nullptr); }
void DesktopRepositionIcons() { gDesktop.RepositionIcons(); }
void DesktopUpdateTrashIcon() { gDesktop.UpdateTrashIcon(); }
