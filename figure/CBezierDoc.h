#pragma once
// Skeleton of the figure document so that its template can be registered; the figure, its
// loading and saving are still to be written.

#include "platform/CDocument.h"

class CBezierDoc : public CDocument {
    Q_OBJECT
public:
    CBezierDoc();
    ~CBezierDoc() override;
};
