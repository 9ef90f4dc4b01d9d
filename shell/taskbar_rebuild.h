// Taking the taskbar down and building it again around a change of the
// decoration theme (which every change of the bar's size goes through),
// and the rebuild that a thickness change asks for, run from the main loop
// once the caller (a drag of the bar or one of its menus) has returned.
#pragma once

class Lumo;

// What survives the old bar until the new one is there.
struct TaskbarKeep {
    char* clockFormat = nullptr;  // moved out of the old bar
};

// Deletes the start button and the taskbar; the task buttons wait on the
// root window (off the screen) for the next bar.
void TakeDownTaskbar(TaskbarKeep* keep);
// With UseTaskbar a new bar with every task button; the old clock format
// goes to it.
void PutUpTaskbar(TaskbarKeep* keep);
// A window's task button in the new look: its icon, shape and drawing, and
// the window's control button.
void RefreshTaskButton(Lumo* lumo);

// The run-time thickness change's settings (thickness 21 to 280): the sizes,
// the tray icon size, and a rebuild of the bar with the new sizes (and the
// taskbar fonts one size step on) from the main loop.
void ApplyTaskbarHeight(int h);

// A drag of the bar runs (its loop serves the main queue's timers).
bool TaskbarDragRunning();
