// Pieces of the icon-menu functions shared between their files and tests.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class Icon;
class IconMenu;

// The label that the trash icon's "Clean" replaced, and its item index.
extern const char* gSavedTrashItemLabel;
extern int gSavedTrashItemIndex;

// Starts a program with its argument vector, no shell; a program the user
// sees (notify) owns the busy cursor through its start-up notification.
pid_t LaunchWords(const std::vector<std::string>& words, bool notify);

// Deletes the targets (139), sends them to the trash (147) or copies them
// (moves them with Shift) into the folder of the function (145-152).
void TransferIcons(int function, const std::vector<Icon*>& targets, bool shift, IconMenu* menu);

// The session script for the managed windows: one line per program that
// starts it again at its frame's place, each word shell-quoted.
std::string MakeSessionScript();
// The x or y part of a -geometry value (with its sign) for a frame
// coordinate v, the root's extent and the frame's extent.
std::string GeometryOffset(int v, int rootExtent, int frameExtent);
