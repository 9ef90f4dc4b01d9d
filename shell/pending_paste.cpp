/*
 * Keeps the window manager's own cut or copy in globals and carries out drops of URI lists.
 * CanPasteFiles needs both the URI and a known action, and ClearCutCopy resets the two together;
 * DropUris works from its arguments alone.
 */
#include "shell/pending_paste.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "wm/atoms.h"

Point gDndDropPoint;
char* gCutCopyUri = nullptr;
Atom gCutCopyAction = 0;
char* gPasteData = nullptr;
Atom gPasteAction = 0;

bool CanPasteFiles() {
    // The check also discards earlier fetched data, so pointers to it end here.
    delete[] gPasteData;
    gPasteData = nullptr;
    gPasteAction = 0;
    return gCutCopyUri && *gCutCopyUri &&
           (gCutCopyAction == XA_XdndActionCopy || gCutCopyAction == XA_XdndActionMove);
}

void GrabClipboardSelection() {}

void ClearCutCopy() {
    delete[] gCutCopyUri;
    gCutCopyUri = nullptr;
    gCutCopyAction = 0;
}

bool DropUris(const char* uriList, Atom action, const char* folder) {
    if (!uriList || !folder) return false;
    namespace fs = std::filesystem;
    bool any = false;
    std::string list(uriList);
    size_t pos = 0;
    while (pos < list.size()) {
        // A CR LF pair yields an empty line between its two characters, which the prefix test
        // below skips.
        size_t end = list.find_first_of("\r\n", pos);
        std::string line =
            list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? list.size() : end + 1;
        if (line.rfind("file://", 0) != 0) continue;
        fs::path src(line.substr(7));
        fs::path dst = fs::path(folder) / src.filename();
        // With an error code a failed file does not throw, and the remaining lines are still
        // tried.
        std::error_code ec;
        if (action == XA_XdndActionMove) {
            fs::rename(src, dst, ec);
        } else {
            fs::copy(src, dst,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing |
                         fs::copy_options::copy_symlinks,
                     ec);
        }
        if (!ec) any = true;
    }
    return any;
}
