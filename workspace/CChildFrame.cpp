#include "workspace/CChildFrame.h"

CChildFrame::CChildFrame() = default;
CChildFrame::~CChildFrame() = default;
