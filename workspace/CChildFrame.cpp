#include "workspace/CChildFrame.h"

#include "resources/Pictures.h"
#include "resources/resource.h"

// Picture windows carry their document type's icon, not the toolkit's logo. One icon shared by
// all of them, as for every frame, so that opening windows does not keep filling the pixmap cache.
CChildFrame::CChildFrame()
{
    static const QIcon* const icon = new QIcon(AfxLoadIcon(IDI_ZOLVTYPE));
    setWindowIcon(*icon);
}
CChildFrame::~CChildFrame() = default;

bool CChildFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CMDIChildWnd::PreCreateWindow(cs))
        return false;
    cs.x = 0;
    cs.y = 0;
    return true;
}
