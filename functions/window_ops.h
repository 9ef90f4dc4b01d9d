// The window functions performed on one given managed window (control menu,
// frame and task buttons, miniatures, switcher, keys and the FIFO).
#pragma once
#include <cstdint>

class Lumo;

// Runs a window function on the window: 1 when handled, -1 when the number
// is not one of the window functions (the caller passes it on).
int ExecWindowOp(uint32_t number, Lumo* lumo);

// The parts of the executor that start programs or signal processes.
void RunOneMore(Lumo* lumo);
void StopOrContinue(Lumo* lumo);
void SwallowWindow(Lumo* lumo);
void MoveTaskButton(Lumo* lumo, bool towardsFront);
void WindowPropertyRule(uint32_t number, Lumo* lumo);

// The maximise button's look: kind 1 maximise, 3 restore.
void SetMaximizeButtonKind(Lumo* lumo, int kind);

// The window gets WF_ONTOP (at the end of the on-top list) or loses it.
void SetOnTop(Lumo* lumo, bool on);
