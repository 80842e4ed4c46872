/*
 * A fixed list that the keyboard tests walk row by row, pressing each key with its modifiers and
 * comparing the command that ran with the row's id.
 */
#pragma once
// Accelerator table 128 as the user has it: key, modifiers and the command it sends.
#include <Qt>

struct Accel {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    unsigned id;
};

// An id may stand in two rows, as 57634 does for Ctrl+C and Ctrl+Insert, so a map keyed by id is
// smaller than the table.
inline const Accel kTable128[] = {
    {Qt::Key_A, Qt::ControlModifier, 57601},     {Qt::Key_C, Qt::ControlModifier, 57634},
    {Qt::Key_G, Qt::ControlModifier, 57603},     {Qt::Key_N, Qt::ControlModifier, 57600},
    {Qt::Key_P, Qt::ControlModifier, 57607},     {Qt::Key_V, Qt::ControlModifier, 57637},
    {Qt::Key_Backspace, Qt::AltModifier, 57643}, {Qt::Key_Delete, Qt::ShiftModifier, 57635},
    {Qt::Key_F1, Qt::NoModifier, 57667},         {Qt::Key_F6, Qt::NoModifier, 57680},
    {Qt::Key_F6, Qt::ShiftModifier, 57681},      {Qt::Key_Insert, Qt::ControlModifier, 57634},
    {Qt::Key_Insert, Qt::ShiftModifier, 57637},  {Qt::Key_X, Qt::ControlModifier, 57635},
    {Qt::Key_Z, Qt::ControlModifier, 57643},
};
