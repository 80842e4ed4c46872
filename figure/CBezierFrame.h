#pragma once
// The figure window's frame. Every figure window shares one remembered placement: restored
// on the frame's first activation, saved when the frame goes away; the main frame is then told
// so that it can hide the drawing toolbar after the last figure window.

#include "platform/CMDIChildWnd.h"

class CBezierFrame : public CMDIChildWnd {
    Q_OBJECT
public:
    CBezierFrame();
    ~CBezierFrame() override;

    void ActivateFrame(int nCmdShow = -1) override;
    void OnDestroy() override;

    bool m_bFirstActivation = true;

    static const char* const PLACEMENT_SECTION;
};
