#pragma once
// The frame of a picture window: every one opens at the top-left corner of the main window's
// client area; its view then fits it to the picture.

#include "platform/CMDIChildWnd.h"

class CChildFrame : public CMDIChildWnd {
    Q_OBJECT
public:
    CChildFrame();
    ~CChildFrame() override;

    bool PreCreateWindow(CREATESTRUCT& cs) override;
};
