#include "wm/function_hooks.h"

int (*gRunFunctionHook)(uint32_t number) = nullptr;
int (*gRunWindowFunctionHook)(uint32_t number, Lumo* lumo) = nullptr;
void (*gShortcutKeysHook)(Window w, bool grab) = nullptr;
bool (*gDropMessageHook)(XClientMessageEvent* ev) = nullptr;
void (*gTrayMessageHook)(const XClientMessageEvent* ev) = nullptr;
