#include "figure/CBezierView.h"

CBezierView::CBezierView() = default;
CBezierView::~CBezierView() = default;

void CBezierView::OnDraw(QPainter*) {}
