// The choice dialog: a list of action labels, optionally with a picture per
// action, of which the user picks one and confirms with Yes or cancels.
#pragma once
#include "widgets/system_dialog.h"

constexpr int kChoiceSetId = 200;

class ChoiceDialog : public SystemDialog {
public:
    // labels: count texts; iconNames: iconNumber names (or null), each with
    // the context of iconContexts (null or an array; a null entry has none).
    ChoiceDialog(const char* const* labels, int count, const char* title,
                 const char* const* iconNames, const char* const* iconContexts, int iconSize,
                 int iconNumber);
    ~ChoiceDialog() override;

    // The chosen label counted from 1, or 0 when cancelled. Hides the dialog.
    int Exec();

    char** labels = nullptr;
    int choiceCount = 0;
    MzImage** loadedIcons = nullptr;
    int loadedCount = 0;
};

// A choice dialog: the chosen item counted from 1, 0 when cancelled.
// enabled may be null (all enabled); icons and iconContext may be null.
int RunChoiceDialog(const char* title, const char* const* items, const bool* enabled, int count,
                    const char* const* icons, const char* iconContext, int iconSize);
