// The system dialogs: a dialog with a frame and title bar drawn by the
// window manager itself and a body of push buttons, radio buttons in radio
// sets, static texts and icons, with the keyboard rules they share.
#pragma once
#include <cstdint>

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
    ~SystemDialog() override;

    void CreateItems(DialogItem* const* items, int count);
    // rect is the body's rectangle on the screen.
    void MoveResize(const Rect& rect);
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

private:
    void InstallTitleGradient(int width);
};

// Height of the title bar of every system dialog: 18, or the height of the
// title picture once one is loaded.
extern int gDialogTitleHeight;
