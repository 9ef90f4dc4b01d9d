// The per-page caches of finished backgrounds: one slot per page 0 to 15
// with its image (one reference held), the file it came from and the
// position keyword it was made with, and one common image. The root's
// backgrounds live in gWallPaperSlots, the pager's cell-sized ones and its
// composite (the common image) in gPagerWallPaperSlots. A slot remembers
// the file as it was when filled (device, inode, size, modification time):
// once the file has changed the slot no longer matches. A file that is
// gone leaves the picture made from it.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>

class MzImage;

class WallPaperSlots {
public:
    static constexpr int kPages = 16;

    // At most maxImages different images are kept (0: no bound); the one
    // used longest ago goes first, from every slot that holds it.
    explicit WallPaperSlots(int maxImages = 0) : maxImages_(maxImages) {}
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
    struct FileStamp {
        bool known = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
    };
    struct Slot {
        MzImage* image = nullptr;
        char* file = nullptr;
        char* position = nullptr;
        FileStamp stamp;
        // When last set or found (the finders do not change what it holds).
        mutable uint64_t used = 0;
    };
    static bool ValidPage(int page) { return page >= 0 && page < kPages; }
    static FileStamp StampOf(const char* file);
    static bool Changed(const FileStamp& then, const char* file);
    bool ClearSlot(Slot& s);
    // Drops the images used longest ago beyond the bound; keep stays.
    void Trim(const MzImage* keep);

    Slot slots_[kPages];
    MzImage* common_ = nullptr;
    int maxImages_ = 0;
    mutable uint64_t clock_ = 0;
};

extern WallPaperSlots gWallPaperSlots;
extern WallPaperSlots gPagerWallPaperSlots;
