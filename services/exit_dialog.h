// The exit dialog: how to leave the session (log out, restart, reboot,
// halt, a command, the lock). In act mode it carries the choice out; for
// the session-manager server it only reports logout, reboot or halt back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/system_dialog.h"

struct MenuItem;

struct ExitAction {
    uint32_t function = 0;
    std::string command;
};

// The item records and actions the configured items give (the layout of
// the dialog), apart from the window.
struct ExitDialogLayout {
    std::vector<DialogItemRecord> records;
    std::vector<std::string> texts;   // owns the records' texts
    std::vector<ExitAction> actions;  // index = identifier - 100
    std::vector<MzImage*> images;     // the icon items' images, one reference each
    int itemCount = 0;
    int y = 12;
    int defaultId = -1;
    int enabledRadios = 0;
    int firstRadioId = -1;
    std::string title;
};

// Loads an icon item's picture (size below 1: its own size); null when it
// cannot.
using ExitIconLoader = MzImage* (*)(const char* name, int size, const char* context);

// margin: the item margin; local: the display is this host's; loader null
// loads through the icon theme.
ExitDialogLayout LayOutExitDialog(const MenuItem* items, int margin, bool local,
                                  int defaultExitItem, bool dmAvailable,
                                  ExitIconLoader loader = nullptr);
// The built-in items (static records).
MenuItem* DefaultExitDialogItems();
// Whether a radio item is disabled without a display manager.
bool IsPowerItem(uint32_t function, const char* command);

class ExitDialog : public SystemDialog {
public:
    ExitDialog();
    ~ExitDialog() override;
    void Show() override;
    // 0 logout, 1 reboot, 2 halt, -2 lock, -3 cancelled, -4 a command item
    // or another function.
    int Exec(bool act);

    std::vector<ExitAction> actions;
    int itemCount = 0;
    std::vector<MzImage*> images;
    // The last Exec chose a command item.
    bool commandChosen = false;
};

// Null while none exists; made on first use and kept.
extern ExitDialog* gExitDialog;

// The exit command of a reboot (1) or halt (2): the configured command,
// else the display manager, else the session service when it allows it;
// otherwise it stays as it is.
void ChooseExitCommand(int type);
// Shows the exit dialog in act mode; its result.
int RunExitDialog();
// Whether leaving may go on while other user sessions are open (asks the
// user when needed); dim darkens the screen meanwhile.
bool CheckOpenSessions(int dim);
// The number of windows in the desktop's window list.
int CountManagedWindows();
