#pragma once
// Skeleton of the figure window's frame so that its template can be registered.

#include "platform/CMDIChildWnd.h"

class CBezierFrame : public CMDIChildWnd {
    Q_OBJECT
public:
    CBezierFrame();
    ~CBezierFrame() override;
};
