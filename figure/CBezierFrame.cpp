#include "figure/CBezierFrame.h"

CBezierFrame::CBezierFrame() = default;
CBezierFrame::~CBezierFrame() = default;
