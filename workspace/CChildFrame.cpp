#include "workspace/CChildFrame.h"

CChildFrame::CChildFrame() = default;
CChildFrame::~CChildFrame() = default;

bool CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return false;
    cs.x = 0;
    cs.y = 0;
    return true;
}
