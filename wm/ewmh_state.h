// EWMH state of a client window: its page, _NET_WM_STATE bits and the
// stacking state.
#pragma once
#include <cstdint>

class Lumo;

void SetWmDesktop(Lumo* lumo, int64_t page);
void RemoveNetWmState(Lumo* lumo, uint32_t bits);
void SetStackingState(Lumo* lumo, uint32_t bits);
