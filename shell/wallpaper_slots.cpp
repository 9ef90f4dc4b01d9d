/*
 * Caches a picture for each page with its file name, position text and a stamp of the file, plus
 * one common image for the whole set. Set fills a slot and then trims the cache; the Find methods
 * return a picture only when name and size match and the file hasn't changed on disk. A shared
 * clock, advanced by Set and by each successful find, orders the slots by last use and decides
 * what is trimmed. Set and any clearing of a filled slot release the common image, so it must be
 * stored after the slots are filled.
 */
#include "shell/wallpaper_slots.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "widgets/mz_image.h"

// Full-screen backgrounds are large (a pixmap of the screen each): a few
// different pictures are kept, however many pages there are. The pager's
// cells are small.
WallPaperSlots gWallPaperSlots(4);
WallPaperSlots gPagerWallPaperSlots;

namespace {

char* Copy(const char* text) { return text ? strdup(text) : nullptr; }

bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

WallPaperSlots::~WallPaperSlots() { Clear(-1); }

WallPaperSlots::FileStamp WallPaperSlots::StampOf(const char* file) {
    FileStamp f;
    struct stat st;
    // Colours such as "#102030" and relative names get an unknown stamp, which Changed treats as
    // unchanged, so their pictures don't expire.
    if (!file || *file != '/' || stat(file, &st) != 0) return f;
    f.known = true;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = st.st_size;
    f.modified = st.st_mtim;
    return f;
}

bool WallPaperSlots::Changed(const FileStamp& then, const char* file) {
    if (!then.known) return false;
    FileStamp now = StampOf(file);
    // A file that is gone leaves the picture made from it.
    if (!now.known) return false;
    // The inode and the nanoseconds catch a file renamed over the old one, or one rewritten at the
    // same size within the same second.
    return now.device != then.device || now.inode != then.inode || now.size != then.size ||
           now.modified.tv_sec != then.modified.tv_sec ||
           now.modified.tv_nsec != then.modified.tv_nsec;
}

// Returns whether the slot held anything; Clear uses this to keep the common image when nothing
// was removed.
bool WallPaperSlots::ClearSlot(Slot& s) {
    bool had = s.image || s.file || s.position;
    ReleaseImage(&s.image);
    std::free(s.file);
    std::free(s.position);
    s.file = s.position = nullptr;
    s.stamp = FileStamp{};
    s.used = 0;
    return had;
}

void WallPaperSlots::Clear(int page) {
    bool cleared = false;
    if (page == -1) {
        for (Slot& s : slots_) cleared |= ClearSlot(s);
    } else if (ValidPage(page)) {
        cleared = ClearSlot(slots_[page]);
    }
    if (cleared) ReleaseImage(&common_);
}

void WallPaperSlots::Set(const char* file, MzImage* image, int page, const char* position) {
    if (!ValidPage(page)) return;
    Slot& s = slots_[page];
    // The new contents first: the old image may be the one given.
    MzImage* kept = image ? image->Duplicate() : nullptr;
    char* f = Copy(file);
    char* p = Copy(position);
    ClearSlot(s);
    s.image = kept;
    s.file = f;
    s.position = p;
    s.stamp = StampOf(file);
    s.used = ++clock_;
    ReleaseImage(&common_);
    Trim(kept);
}

// The limit counts different pictures, not slots: pages sharing one picture count once. With a
// limit of 4 and five pictures last used at 3, 9, 5, 12 and 14, the one used at 3 leaves every
// slot holding it, unless it is keep, the picture Set has just stored. A limit of zero or less
// means none.
void WallPaperSlots::Trim(const MzImage* keep) {
    if (maxImages_ <= 0) return;
    for (;;) {
        // Each different image with the last use of any slot holding it.
        const MzImage* images[kPages];
        uint64_t last[kPages];
        int n = 0;
        for (const Slot& s : slots_) {
            if (!s.image) continue;
            int k = 0;
            while (k < n && images[k] != s.image) ++k;
            if (k == n) {
                images[n] = s.image;
                last[n++] = s.used;
            } else if (s.used > last[k]) {
                last[k] = s.used;
            }
        }
        if (n <= maxImages_) return;
        int drop = -1;
        for (int k = 0; k < n; ++k)
            if (images[k] != keep && (drop < 0 || last[k] < last[drop])) drop = k;
        if (drop < 0) return;
        for (Slot& s : slots_)
            if (s.image == images[drop]) ClearSlot(s);
    }
}

// With a null image, the first stored picture is what the others are compared with; an empty cache
// gives false.
bool WallPaperSlots::Differ(const MzImage* image) const {
    const MzImage* first = image;
    for (const Slot& s : slots_) {
        if (!s.image) continue;
        if (!first)
            first = s.image;
        else if (s.image != first)
            return true;
    }
    return false;
}

MzImage* WallPaperSlots::FindBySize(const char* file, int width, int height) const {
    for (int page = 0; page < kPages; ++page)
        if (MzImage* m = FindAt(file, page, width, height)) return m;
    return nullptr;
}

MzImage* WallPaperSlots::FindAt(const char* file, int page, int width, int height) const {
    return FindAtWithPosition(file, page, width, height, nullptr);
}

MzImage* WallPaperSlots::FindAtWithPosition(const char* file, int page, int width, int height,
                                            const char* position) const {
    if (!ValidPage(page)) return nullptr;
    const Slot& s = slots_[page];
    if (!s.image || !SameText(s.file, file)) return nullptr;
    if (s.image->width != width || s.image->height != height) return nullptr;
    if (position && !SameText(s.position, position)) return nullptr;
    // The outdated picture stays in its slot and GetImage still returns it; only the find misses.
    if (Changed(s.stamp, s.file)) return nullptr;
    // A find counts as a use and delays trimming. The result is the slot's own picture, not a
    // duplicate, so a later Set or Clear may release it.
    s.used = ++clock_;
    return s.image;
}

const char* WallPaperSlots::GetFile(int page) const {
    return ValidPage(page) ? slots_[page].file : nullptr;
}

MzImage* WallPaperSlots::GetImage(int page) const {
    return ValidPage(page) ? slots_[page].image : nullptr;
}

void WallPaperSlots::SetCommonImage(MzImage* image) {
    // Duplicated before the release, because image may be the common image itself.
    MzImage* kept = image ? image->Duplicate() : nullptr;
    ReleaseImage(&common_);
    common_ = kept;
}
