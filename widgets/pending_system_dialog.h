// Least form of the framed system dialog until the dialog classes exist: a
// plain top-level window built from item records, drawn with the core
// font, with the shared modal loop's results. The dialog classes replace
// it; its callers keep using these operations.
#pragma once
#include <X11/Xlib.h>

#include <string>
#include <vector>

class MzImage;

struct DialogItemRecord {
    int kind;  // 0 button, 1 radio button, 2 radio set, 3 static text, 4 image
    int id;
    int x, y, width, height;  // -1: natural size
    const char* text;
    int fontSlot;
    int defaultId;  // radio set: the selected button; image: -1
    MzImage* image;
    bool enabled;
    bool defaultButton;
};

class SystemDialog {
public:
    SystemDialog() = default;
    virtual ~SystemDialog();
    SystemDialog(const SystemDialog&) = delete;
    SystemDialog& operator=(const SystemDialog&) = delete;

    void CreateItems(const DialogItemRecord* records, int count);
    void MoveResize(int x, int y, int width, int height);
    void SetTitle(const char* title);
    virtual void Show();
    virtual void Hide();
    // 0 Return, Space or OK; 1 Escape or Cancel; 5 Tab or Down; 6 Shift+Tab
    // or Up; a button's identifier for another button.
    int EventLoop();
    int GetSelected(int setId) const;
    // To the next (previous) enabled radio button, wrapping around.
    void MoveSelection(int setId, bool forward);

    Window window = None;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;

    struct Item {
        int kind, id, x, y, width, height;
        std::string text;
        bool enabled;
        bool defaultButton;
    };
    std::vector<Item> items;
    int selected = -1;  // the radio set's selected identifier

private:
    void Draw();
    void GrabKeys();
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
};
