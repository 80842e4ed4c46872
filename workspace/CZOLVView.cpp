#include "workspace/CZOLVView.h"

CZOLVView::CZOLVView() = default;
CZOLVView::~CZOLVView() = default;

void CZOLVView::OnDraw(QPainter*) {}
