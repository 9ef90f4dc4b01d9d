// The per-page caches of finished backgrounds: one slot per page 0 to 15
// with its image (one reference held), the file it came from and the
// position keyword it was made with, and one common image. The root's
// backgrounds live in gWallPaperSlots, the pager's cell-sized ones and its
// composite (the common image) in gPagerWallPaperSlots.
#pragma once

class MzImage;

class WallPaperSlots {
public:
    static constexpr int kPages = 16;

    WallPaperSlots() = default;
    ~WallPaperSlots();
    WallPaperSlots(const WallPaperSlots&) = delete;
    WallPaperSlots& operator=(const WallPaperSlots&) = delete;

    // Empties the page's slot (-1: every slot); when anything was emptied
    // the common image goes too.
    void Clear(int page);
    // Replaces the page's slot with a new reference to image and copies of
    // file and position (null stays null); the common image goes.
    void Set(const char* file, MzImage* image, int page, const char* position);
    // Two filled slots hold different images, or image is given and a
    // filled slot holds another one.
    bool Differ(const MzImage* image) const;
    // The image of the first slot from page 0 up made from file at that
    // size, null when none. No reference is added.
    MzImage* FindBySize(const char* file, int width, int height) const;
    // The page's image when it was made from file at that size (and, when
    // position is given, with that position); null otherwise. No reference
    // is added.
    MzImage* FindAt(const char* file, int page, int width, int height) const;
    MzImage* FindAtWithPosition(const char* file, int page, int width, int height,
                                const char* position) const;
    const char* GetFile(int page) const;
    MzImage* GetImage(int page) const;
    MzImage* GetCommonImage() const { return common_; }
    // Releases the old common image and keeps a new reference to image.
    void SetCommonImage(MzImage* image);

private:
    struct Slot {
        MzImage* image = nullptr;
        char* file = nullptr;
        char* position = nullptr;
    };
    static bool ValidPage(int page) { return page >= 0 && page < kPages; }
    bool ClearSlot(Slot& s);

    Slot slots_[kPages];
    MzImage* common_ = nullptr;
};

extern WallPaperSlots gWallPaperSlots;
extern WallPaperSlots gPagerWallPaperSlots;
