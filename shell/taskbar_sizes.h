// The sizes shared by the taskbar and its buttons, and the geometry rules
// of the bar that need no server.
#pragma once
#include "core/rect.h"

// Height of every task, start and quick-launch button.
extern int gTaskButtonHeight;
// Icon size of task and quick-launch buttons.
extern int gTaskButtonIconSize;
// Font slot of the title of an active task button.
extern int gTaskButtonFontSlot;
// x, y: the start-button origin in the inner window; width: the widest a
// task button may be; height: the button height.
extern Rect gTaskButtonRect;
// Thickness of a one-row bar, and what each further row adds.
extern int gTaskbarFirstRowHeight;
extern int gTaskbarRowHeight;

void InitTaskbarButtonSizes();
void CalcTaskbarSizes();

// Thickness of a bar of rows rows, only whole rows within half the screen.
int TaskbarThickness(int firstRow, int rowHeight, int rows, int screenHeight);
// The frame rectangle on each edge (bottom, top, left, right) of a screen
// of width x height, for a bar thickness and a vertical bar width.
void TaskbarEdgeRects(int width, int height, int thickness, int verticalWidth, Rect out[4]);
// The screen less the bar on an edge (thickness of a horizontal bar, width
// of a vertical one); an empty rectangle for an unknown edge.
Rect TaskbarWorkArea(int position, int screenWidth, int screenHeight, int thickness);

// Where the task buttons go: the grid of a bar for n windows.
struct TaskGrid {
    int rows = 0;     // horizontal: rows of buttons; vertical: buttons per column
    int perLine = 0;  // horizontal: buttons per row
    int columns = 0;  // vertical: columns of buttons
    int width = 0;    // width of one button
};
// horizontal: thickness is the bar's height; vertical: its width. length is
// the task-area length, maxWidth the widest button, h the button height.
TaskGrid ComputeTaskGrid(bool horizontal, int thickness, int length, int maxWidth, int h, int n);

// The screen edge (0 bottom, 1 top, 2 left, 3 right) whose triangle, from
// the screen's corners to its middle, holds the point; bottom on the
// diagonals.
int ScreenTriangle(int x, int y, int width, int height);
