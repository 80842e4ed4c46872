#pragma once
// The string table: template strings, titles, status-bar texts and command prompts. A command's
// string is its status prompt, then "\n" and its tooltip.

#include <QString>

// Empty for a number without a string.
QString AfxLoadString(unsigned id);
// The prompt part (before "\n") and the tooltip part (after it) of a command's string.
QString AfxLoadPrompt(unsigned id);
QString AfxLoadToolTip(unsigned id);
