#pragma once
// Skeleton of the picture window's frame so that its template can be registered.

#include "platform/CMDIChildWnd.h"

class CChildFrame : public CMDIChildWnd {
    Q_OBJECT
public:
    CChildFrame();
    ~CChildFrame() override;
};
