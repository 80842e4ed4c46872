#pragma once
// The detector options of the running program: one prototype of each detector and the flag that
// names the chosen one. They belong to the user-interface thread; a run takes its own copy.

#include "detect/CCanny.h"
#include "detect/CShen.h"

class QWidget;

extern CCanny g_cannyPrototype;
extern CShen g_shenPrototype;
// 0: Shen-Castan; any other value: Canny.
extern int g_bCannySelected;

// A new detector copied from the chosen prototype, with no progress window. The caller owns it.
CEdgeDetector* CreateChosenDetector();

// The options command: runs the dialog on the prototypes' values and, on OK, stores the values
// of the chosen detector into its prototype. True when confirmed.
bool EditDetectorOptions(QWidget* parent);
