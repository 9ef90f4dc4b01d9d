#include "shell/wallpaper_slots.h"

#include <cstdlib>
#include <cstring>

#include "widgets/mz_image.h"

WallPaperSlots gWallPaperSlots;
WallPaperSlots gPagerWallPaperSlots;

namespace {

char* Copy(const char* text) { return text ? strdup(text) : nullptr; }

bool SameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

WallPaperSlots::~WallPaperSlots() { Clear(-1); }

bool WallPaperSlots::ClearSlot(Slot& s) {
    bool had = s.image || s.file || s.position;
    ReleaseImage(&s.image);
    std::free(s.file);
    std::free(s.position);
    s.file = s.position = nullptr;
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
    ReleaseImage(&common_);
}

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
    return s.image;
}

const char* WallPaperSlots::GetFile(int page) const {
    return ValidPage(page) ? slots_[page].file : nullptr;
}

MzImage* WallPaperSlots::GetImage(int page) const {
    return ValidPage(page) ? slots_[page].image : nullptr;
}

void WallPaperSlots::SetCommonImage(MzImage* image) {
    MzImage* kept = image ? image->Duplicate() : nullptr;
    ReleaseImage(&common_);
    common_ = kept;
}
