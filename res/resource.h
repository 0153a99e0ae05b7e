#pragma once
// The program's resource ids. IDOK (1) and IDCANCEL (2) are the platform's standard command
// ids (platform/windows/win_messages.h).

#include "platform/windows/win_messages.h"

// Dialogs.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_CONTROL_PANEL = 102;

// Strings.
inline constexpr int IDS_ABOUT_ITEM = 101;
inline constexpr int IDS_INIT_FAILED = 102;
inline constexpr int IDS_START = 103;
inline constexpr int IDS_STOP = 104;
inline constexpr int IDS_EFFECT_NONE = 105;
inline constexpr int IDS_EFFECT_DIFF = 106;
inline constexpr int IDS_EFFECT_LAPLACIAN = 107;
// The causes of a failed Start, the second line of its box: this id plus the cause's kind
// (sensor/setup_cause.h), with the same %1, %2, ... fields as the kind's English text.
inline constexpr int IDS_SETUP_CAUSE_FIRST = 200;

// The application icon.
inline constexpr int IDR_MAINFRAME = 128;

// The hand-sign pictures, in the order the viewer loads them, and the About box's picture.
inline constexpr int IDB_SCISSORS_RIGHT = 129;
inline constexpr int IDB_PAPER_RIGHT = 130;
inline constexpr int IDB_ROCK_RIGHT = 131;
inline constexpr int IDB_SCISSORS_LEFT = 132;
inline constexpr int IDB_PAPER_LEFT = 133;
inline constexpr int IDB_ROCK_LEFT = 134;
inline constexpr int IDB_ABOUT = 135;

// Controls of the control panel (template 102).
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_IMAGE = 1000;
inline constexpr int IDC_DEPTH = 1001;
inline constexpr int IDC_IMAGE_VALUE = 1002;
inline constexpr int IDC_IMAGE_SPIN = 1003;
inline constexpr int IDC_DEPTH_VALUE = 1004;
inline constexpr int IDC_DEPTH_SPIN = 1005;
inline constexpr int IDC_FPS = 1006;
inline constexpr int IDC_TRANSPARENCY = 1007;
inline constexpr int IDC_EFFECT = 1008;
inline constexpr int IDC_LABELING = 1009;
inline constexpr int IDC_SKELETON = 1010;
inline constexpr int IDC_ROCK_PAPER_SCISSORS = 1011;
inline constexpr int IDC_REVEAL = 1012;

// The About box's link (template 100).
inline constexpr int IDC_ABOUT_LINK = 1009;

// The control panel's system-menu command that opens the About box.
inline constexpr int ID_SYSCMD_ABOUT = 16;
