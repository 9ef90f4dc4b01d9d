// The flag word and the state word of a managed window.
#pragma once
#include <cstdint>

// Flag word (bits 0 to 31). The low byte holds the decoration bits.
constexpr uint32_t WF_TITLE = 0x1;
constexpr uint32_t WF_BORDER = 0x2;
constexpr uint32_t WF_CTRLBTN = 0x4;
constexpr uint32_t WF_BUTTON1 = 0x8;
constexpr uint32_t WF_BUTTON2 = 0x10;
constexpr uint32_t WF_BUTTON3 = 0x20;
constexpr uint32_t WF_BORDER_EDGE = 0x40;
constexpr uint32_t WF_THIN_BORDER = 0x80;
constexpr uint32_t WF_SHAPED = 0x100;
constexpr uint32_t WF_TRANSIENT = 0x200;
constexpr uint32_t WF_STICKY = 0x400;
constexpr uint32_t WF_NO_FOCUS = 0x800;
constexpr uint32_t WF_NO_PAGER = 0x1000;
constexpr uint32_t WF_FOCUS_ON_CLICK = 0x2000;
constexpr uint32_t WF_NO_TBUTTON = 0x4000;
constexpr uint32_t WF_ONTOP = 0x8000;
constexpr uint32_t WF_ONBOTTOM = 0x10000;
constexpr uint32_t WF_CLOSE_SOON = 0x20000;
constexpr uint32_t WF_INIT_MAXIMIZE = 0x40000;
constexpr uint32_t WF_INIT_MINIMIZE = 0x80000;
constexpr uint32_t WF_DELETE_WINDOW = 0x100000;
constexpr uint32_t WF_TAKE_FOCUS = 0x200000;
constexpr uint32_t WF_SMALL_IMG = 0x400000;
constexpr uint32_t WF_LARGE_IMG = 0x800000;
constexpr uint32_t WF_DESKTOP_TYPE = 0x1000000;
constexpr uint32_t WF_GEOMETRY = 0x2000000;
constexpr uint32_t WF_TRAY_INDICATOR = 0x4000000;
constexpr uint32_t WF_MODAL = 0x8000000;
constexpr uint32_t WF_OPACITY = 0x10000000;
constexpr uint32_t WF_SHADOW = 0x20000000;
constexpr uint32_t WF_FULLSCREEN = 0x40000000;
constexpr uint32_t WF_UNSET = 0x80000000;

// All seven decoration bits; an application-attributes record starts here.
constexpr uint32_t WF_ALL_DECORATIONS = 0x7F;

// State word.
constexpr uint32_t WS_MINIMIZED = 0x1;
constexpr uint32_t WS_MAXIMIZED = 0x2;
constexpr uint32_t WS_DRAGGING = 0x4;
constexpr uint32_t WS_FULLSCREEN = 0x8;

// Page field: no page asked, or every page.
constexpr int64_t kNoPage = INT64_MAX;
constexpr int64_t kAllPages = -1;
