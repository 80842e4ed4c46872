#pragma once
// Skeleton of the picture document so that its template can be registered; the picture, its
// opening and restoring are still to be written.

#include "platform/CDocument.h"

class CZOLVDoc : public CDocument {
    Q_OBJECT
public:
    CZOLVDoc();
    ~CZOLVDoc() override;
};
