// Minimise, maximise and restore live in wm/minimize.cpp, wm/maximize.cpp
// and wm/restore.cpp.
