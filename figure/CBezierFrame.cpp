/*
 * Wraps the base frame's activation and destruction, so that the placement one figure window
 * leaves behind is the one the next opens with.
 */
#include "figure/CBezierFrame.h"

#include "platform/CMDIFrameWnd.h"
#include "platform/CWindowPlacement.h"
#include "platform/core/WindowHandle.h"

const char* const CBezierFrame::PLACEMENT_SECTION = "Child window size";

CBezierFrame::CBezierFrame() = default;
CBezierFrame::~CBezierFrame() = default;

void CBezierFrame::ActivateFrame(int nCmdShow)
{
    // Only the first activation replaces the caller's nCmdShow, with what Restore returns; later
    // ones pass it on unchanged.
    if (m_bFirstActivation) {
        m_bFirstActivation = false;
        nCmdShow = CWindowPlacement::Restore(this, QString::fromLatin1(PLACEMENT_SECTION));
    }
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

void CBezierFrame::OnDestroy()
{
    // Saved ahead of the base call, while the frame is still in the MDI area.
    CWindowPlacement::Save(this, QString::fromLatin1(PLACEMENT_SECTION));
    // Looked up before the frame leaves the MDI area; posted, so it is counted out afterwards.
    CMDIFrameWnd* pMain = GetMDIFrame();
    CMDIChildWnd::OnDestroy();
    if (pMain)
        pMain->GetSafeHandle().Post(WM_FIGURE_CLOSED, 0, 0);
}
