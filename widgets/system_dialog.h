// The system dialogs: a dialog with a frame and title bar drawn by the
// window manager itself and a body of push buttons, radio buttons in radio
// sets, static texts and icons, with the keyboard rules they share.
#pragma once
#include <cstdint>
#include <vector>

#include "widgets/dialog.h"

class StringButton;
class MzImage;
class RadioButton;
class RadioSet;

enum DialogItemType : uint32_t {
    kItemButton = 0,
    kItemRadio = 1,
    kItemRadioSet = 2,
    kItemText = 3,
    kItemIcon = 4,
};

struct DialogItem {
    uint32_t type = kItemButton;
    int32_t id = -1;
    int32_t x = 0, y = 0, width = -1, height = -1;
    const char* text = nullptr;
    uint32_t font = 7;
    int32_t defaultId = -1;
    MzImage* image = nullptr;
    bool enabled = true;
    bool focused = false;
};

// The record shape the exit dialog builds its items from (kinds as
// DialogItemType; defaultButton: the button starts with the focus).
struct DialogItemRecord {
    int kind;
    int id;
    int x, y, width, height;
    const char* text;
    int fontSlot;
    int defaultId;
    MzImage* image;
    bool enabled;
    bool defaultButton;
};

struct DialogText {
    int x, y;
    const char* text;
    int font;
};

struct DialogIcon {
    MzImage* image;
    int x, y;
};

class SystemDialog : public Dialog {
public:
    explicit SystemDialog(const Rect& rect);
    // A 1 x 1 body at (0, 0), placed later with MoveResize.
    SystemDialog() : SystemDialog(Rect{0, 0, 1, 1}) {}
    ~SystemDialog() override;

    void CreateItems(DialogItem* const* items, int count);
    void CreateItems(const DialogItemRecord* records, int count);
    // rect is the body's rectangle on the screen.
    void MoveResize(const Rect& rect);
    void MoveResize(int x, int y, int width, int height) {
        MoveResize(Rect{x, y, static_cast<uint32_t>(width > 0 ? width : 1),
                        static_cast<uint32_t>(height > 0 ? height : 1)});
    }
    const char* GetText(int index) const;
    bool SetText(const char* text, int index);
    bool MoveResizeButton(int index, const Rect& rect);
    int GetSelected(int setId) const;
    int MoveSelection(int setId, bool forward);
    int FocusNextButton(bool forward);
    int GetFocusedResult() const;
    void AddAccelerator(const char* text, int id);
    void DrawFrame();

    void Show() override;
    void Hide() override;
    void DrawTitle() override;
    void DrawItems() override;
    bool OnExpose(Window w) override;
    int OnButtonPress(XButtonEvent* ev) override;
    int OnKey(unsigned char c) override;
    bool OwnsWindow(Window w) const override;
    // The push button of this dialog with that window, or null.
    StringButton* DialogButtonOf(Window w) const;

    Window frame = 0;
    Window titleBar = 0;
    int buttonCount = 0, setCount = 0, textCount = 0, iconCount = 0, radioCount = 0;
    StringButton** buttons = nullptr;
    RadioSet** sets = nullptr;
    DialogText* texts = nullptr;
    DialogIcon* icons = nullptr;
    RadioButton** radios = nullptr;
    int keyResult[256];
    MzImage* titleImage = nullptr;
    bool iconsStacked = false;
    // The last result came from a click on a push button (not a key).
    bool resultByClick = false;
    // The screen was dimmed by Show.
    bool dimmed = false;
    // Copies of the texts of records (CreateItems from DialogItemRecord).
    std::vector<char*> ownedTexts;

private:
    void InstallTitleGradient(int width);
};

// Height of the title bar of every system dialog: 18, or the height of the
// title picture once one is loaded.
extern int gDialogTitleHeight;
