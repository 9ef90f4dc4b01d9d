/*
 * Builds a modal list of choices out of generic dialog items, runs its event loop and turns the id
 * of the selected radio button into a number counted from 1. The constructor hands out ids in
 * order, loaded pictures first and radio buttons after them, and Exec undoes that numbering with
 * loadedCount, so the two must change together. RunChoiceDialog builds the dialog on the stack,
 * applies the enabled flags, moves the initial selection if needed, then shows it and waits in
 * Exec. The dialog owns its label copies and loaded pictures until its destructor runs.
 */
#include "widgets/choice_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/variables.h"
#include "core/cursors.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/timer.h"
#include "widgets/dialog.h"
#include "widgets/image_factory.h"
#include "widgets/mz_image.h"
#include "widgets/radio_button.h"
#include "zorcore/messages.h"

namespace {

// The name ends in an extension of one to four characters.
bool HasExtension(const char* name) {
    // A last dot with a slash after it belongs to a directory, so "a.b/c" has no extension.
    // "lock.xpm" has one of three characters; a trailing dot gives length 0 and fails.
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strchr(dot, '/')) return false;
    const size_t n = std::strlen(dot + 1);
    return n >= 1 && n <= 4;
}

}  // namespace

ChoiceDialog::ChoiceDialog(const char* const* list, int count, const char* dialogTitle,
                           const char* const* iconNames, const char* const* iconContexts,
                           int iconSize, int iconNumber)
    : SystemDialog(Rect{0, 0, 1, 1}) {
    choiceCount = std::max(0, count);
    labels = new char*[choiceCount > 0 ? choiceCount : 1];
    // A null list or entry becomes an empty label, so each slot holds a string of its own for the
    // destructor to free.
    for (int i = 0; i < choiceCount; ++i) labels[i] = strdup(list && list[i] ? list[i] : "");
    const int m = std::max(0, ChoiceDialogItemMargin);

    std::vector<DialogItem> items;
    items.reserve(static_cast<size_t>(std::max(0, iconNumber)) + choiceCount + 3);
    int nextId = 100;
    if (iconNames && iconNumber > 0) {
        loadedIcons = new MzImage*[iconNumber];
        for (int i = 0; i < iconNumber; ++i) {
            const char* name = iconNames[i];
            if (!name || !*name) continue;
            const char* context = iconContexts ? iconContexts[i] : nullptr;
            MzImage* image = nullptr;
            DialogItem icon;
            icon.type = kItemIcon;
            // A name with a context and no extension is looked up as a themed icon of at most 32
            // pixels, and then under "Actions" at 32. Other names load with size 0 and no context,
            // and their item takes the size of the picture.
            if (context && !HasExtension(name)) {
                const int s = std::min(iconSize, 32);
                image = LoadIconImage(name, gDialogTimer, s, context, false);
                if (!image && std::strcmp(name, "sleep") == 0)
                    image = LoadIconImage("lock", gDialogTimer, s, context, false);
                if (!image) image = LoadIconImage(name, gDialogTimer, 32, "Actions", false);
                icon.x = 21;
                icon.y = 17;
                icon.width = icon.height = s;
            } else {
                image = LoadIconImage(name, gDialogTimer, 0, nullptr, false);
                icon.x = icon.y = 17;
                if (image) {
                    icon.width = image->width;
                    icon.height = image->height;
                }
            }
            // Ids and slots go only to pictures that loaded, so loadedIcons has no gaps and the
            // radio ids start at exactly 100 + loadedCount.
            if (!image) continue;
            loadedIcons[loadedCount++] = image;
            icon.id = nextId++;
            icon.image = image;
            items.push_back(icon);
        }
    }
    const int firstValue = nextId;
    for (int k = 0; k < choiceCount; ++k) {
        DialogItem radio;
        radio.type = kItemRadio;
        radio.id = nextId++;
        radio.x = 75;
        radio.y = 12 + k * (21 + m);
        radio.text = labels[k];
        radio.font = 7;
        radio.enabled = true;
        items.push_back(radio);
    }
    // Three choices with a margin of 10 put the buttons at 12 + 93 + 10 + 22 = 137 and make the
    // body 174 high.
    const int Y = 12 + choiceCount * (21 + m) + m + 22;
    // Cancel follows Yes; the body widens when the buttons are wider than
    // the standard layout leaves room for.
    const int yesX = 84;
    // Buttons 88 wide give exactly the standard 179 and 385. Buttons 100 wide move Cancel to 191
    // and widen the body to 409.
    const int cancelX = std::max(179, yesX + gDialogButtonWidth + 7);
    const int bodyWidth = std::max(385, cancelX + gDialogButtonWidth + 118);
    DialogItem yes;
    yes.type = kItemButton;
    yes.id = 0;
    yes.x = yesX;
    yes.y = Y;
    yes.width = gDialogButtonWidth;
    yes.height = gDialogButtonHeight;
    yes.text = GetZorWMMessage(2, "Yes");
    yes.focused = true;
    items.push_back(yes);
    // The copy keeps the type, row and size of Yes. The ids 0 and 1 are the results Exec waits
    // for.
    DialogItem cancel = yes;
    cancel.id = 1;
    cancel.x = cancelX;
    cancel.text = GetZorWMMessage(4, "Cancel");
    cancel.focused = false;
    items.push_back(cancel);
    if (choiceCount > 0) {
        DialogItem set;
        set.type = kItemRadioSet;
        set.id = kChoiceSetId;
        set.defaultId = firstValue;
        items.push_back(set);
    }
    std::vector<DialogItem*> pointers;
    // The addresses are taken after the last push_back, because a growing vector would move the
    // items and leave them dangling.
    for (DialogItem& it : items) pointers.push_back(&it);
    CreateItems(pointers.data(), static_cast<int>(pointers.size()));

    int screenW = DisplayWidth(gDisplay, gScreen), screenH = DisplayHeight(gDisplay, gScreen);
    const int bodyHeight = Y + 37;
    SystemDialog::MoveResize(Rect{(screenW - bodyWidth) / 2, (screenH - bodyHeight) / 2,
                                  static_cast<uint32_t>(bodyWidth),
                                  static_cast<uint32_t>(bodyHeight)});
    SetTitle(dialogTitle && *dialogTitle ? dialogTitle : GetZorWMMessage(5, "Make a choice"));
}

ChoiceDialog::~ChoiceDialog() {
    for (int i = 0; i < choiceCount; ++i) std::free(labels[i]);
    delete[] labels;
    for (int i = 0; i < loadedCount; ++i) ReleaseImage(loadedIcons[i]);
    delete[] loadedIcons;
}

int ChoiceDialog::Exec() {
    int r = -1;
    for (;;) {
        r = EventLoop();
        if (r == kDialogForward || r == kDialogBackward) {
            MoveSelection(kChoiceSetId, r == kDialogForward);
            continue;
        }
        // Only Yes (0) and Cancel (1) end the loop; any other result waits for the next one.
        if (r == 0 || r == 1) break;
    }
    int answer = 0;
    if (r == 0) {
        const int selected = GetSelected(kChoiceSetId);
        // With two pictures loaded the radios start at 102, so the second choice has id 103 and
        // gives 103 - 2 - 99 = 2. A value outside the list is returned as 0, like a cancelled
        // dialog.
        answer = selected - loadedCount - 99;
        if (answer < 1 || answer > choiceCount) {
            if (!loadedCount)
                std::fprintf(stderr, "Assertion failed: file \"%s\", line %d\n", "choice_dialog",
                             __LINE__);
            answer = 0;
        }
    }
    Hide();
    return answer;
}

int RunChoiceDialog(const char* title, const char* const* items, const bool* enabled, int count,
                    const char* const* icons, const char* iconContext, int iconSize) {
    if (!gDisplay || count <= 0 || !items) {
        LogMessage("%s (no choice offered)", title ? title : "");
        return 0;
    }
    InitDialogs();
    std::vector<const char*> contexts(static_cast<size_t>(count), iconContext);
    ChoiceDialog dialog(items, count, title, icons, icons ? contexts.data() : nullptr, iconSize,
                        icons ? count : 0);
    if (enabled)
        for (int i = 0; i < count && i < dialog.radioCount; ++i)
            dialog.radios[i]->enabled = enabled[i];
    // The first choice offered is the first enabled one.
    if (enabled && dialog.setCount > 0 && dialog.radioCount > 0 && !dialog.radios[0]->enabled) {
        RadioSet* set = dialog.sets[0];
        for (int i = 0; i < dialog.radioCount; ++i) {
            if (!dialog.radios[i]->enabled) continue;
            // The old selection is cleared first, so the set keeps a single selected radio. If no
            // choice is enabled, the loop finds nothing and the first stays selected.
            set->selected->state = 0;
            set->selected = dialog.radios[i];
            dialog.radios[i]->state |= kRadioSelected;
            break;
        }
    }
    SetRootCursor(kArrowCursor);
    dialog.Show();
    return dialog.Exec();
}
