// The drop-action menu: a drop that asks which action to take is kept here
// while the menu shows at the drop point; the chosen item (copy, move, link
// or cancel) finishes or forgets it.
#pragma once
#include <X11/Xlib.h>

#include <string>

#include "shell/menu.h"

struct MenuItem;

class DndMenu : public Menu {
public:
    using Menu::Menu;
    ~DndMenu() override;
    int ExecFunction(int function, int index) override;

    // Keeps the drop (a new one replaces the one pending). record is the
    // icon or menu record dropped on, or null.
    void SetDrop(const std::string& text, Atom action, Window window, const char* folder,
                 MenuItem* record, unsigned flag);
    void ClearDrop();
    bool HasDrop() const { return hasDrop_; }
    const std::string& DropText() const { return text_; }
    // A record goes away (a desktop refresh): a drop onto it is forgotten.
    void ForgetRecord(const MenuItem* record);

private:
    bool hasDrop_ = false;
    std::string text_;
    Atom action_ = None;
    Window window_ = None;
    std::string folder_;
    bool hasFolder_ = false;
    MenuItem* record_ = nullptr;
    unsigned flag_ = 0;
};
