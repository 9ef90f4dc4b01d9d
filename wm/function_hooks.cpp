/*
 * Defines the four hook pointers, each null until another layer stores its function there.
 */
#include "wm/function_hooks.h"

void (*gShortcutKeysHook)(Window w, bool grab) = nullptr;
bool (*gDropMessageHook)(XClientMessageEvent* ev) = nullptr;
void (*gTrayMessageHook)(const XClientMessageEvent* ev) = nullptr;
bool (*gAdoptIndicatorHook)(Window w, const char* title, const XClassHint* hint, int pid) = nullptr;
