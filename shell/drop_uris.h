// Dropping a URI list into a folder: the one operation behind every drop of
// files from another program, every choice of the drop-action menu and
// every paste of files. Copies, moves, links, trashes or restores each
// listed file, offers a shortcut for executables, or starts an application
// entry with the files, and places the new desktop icons.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"

struct MenuItem;

// The text is one URI or path a line. ask: the drop may be handed to the
// drop-action menu and its action adjusted by the file systems and Shift;
// noMenu: never hand it to the menu. True when something was done (or the
// menu took the drop).
bool DropUris(std::string text, Atom action, Window window, const char* destination, MenuItem* item,
              bool ask, bool noMenu);

// True while a drop waits for a copy or move it started.
bool DropJobsRunning();

// Pieces of the drop, for the tests as well.
// The percent-escapes of text decoded to the bytes they name (a '%' not
// followed by two hexadecimal digits stays as it is).
std::string PercentDecode(std::string_view text);
// "file://" and the path with every byte outside the unreserved characters
// of a URI percent-encoded ('/' stays).
std::string FileUri(std::string_view path);
// The path of one dropped piece. kind is the item's file-argument kind
// (0 to 4); locale the LC_CTYPE name (a "koi" locale gets its text in
// KOI8). exists tells whether a path names a file. Empty for a piece
// whose escapes are broken or name a NUL byte.
std::string DropPiecePath(const std::string& piece, int kind, const char* locale,
                          bool (*exists)(const char* path));
// True for a source that must not go into the destination: a last
// component that is empty, "." or "..", or a path that resolves to the
// destination itself or to one of its parents.
bool DropSourceRefused(const std::string& path, const std::string& destination);
// Drops with more names than this are refused whole.
constexpr size_t kMaxDropNames = 50000;
// Names of a drop's failures listed in its one error box; the rest are counted.
constexpr size_t kListedFailures = 3;
// Where the icons of count dropped names go, column by column from the
// drop point: the next one an icon and a spacing lower, a new column
// once the work area's height is reached.
Point DroppedIconPlace(const Point& drop, int index, int iconSize, int vSpacing, int hSpacing,
                       int workAreaHeight);
std::vector<Point> DroppedIconPlaces(const Point& drop, int count, int iconSize, int vSpacing,
                                     int hSpacing, int workAreaHeight);
