#include "workspace/CChildFrame.h"

#include "resources/Pictures.h"
#include "resources/resource.h"

// Picture windows carry their document type's icon, not the toolkit's logo.
CChildFrame::CChildFrame() { setWindowIcon(AfxLoadIcon(IDI_ZOLVTYPE)); }
CChildFrame::~CChildFrame() = default;

bool CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return false;
    cs.x = 0;
    cs.y = 0;
    return true;
}
